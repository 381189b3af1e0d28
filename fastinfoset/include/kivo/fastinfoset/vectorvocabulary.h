#ifndef KIVO_FASTINFOSET_VECTORVOCABULARY_H
#define KIVO_FASTINFOSET_VECTORVOCABULARY_H

#include "kivo/fastinfoset/vocabulary.h"

namespace Kivo
{
namespace FastInfoset
{

// An append-only vocabulary table for readers, which only look entries up by
// index: adding never searches for an equal entry.
template <class T> class VectorVocabulary : public Vocabulary<T>
{
public:
    // The capacity is ignored; it keeps the constructors of all tables alike.
    explicit VectorVocabulary(unsigned)
    {
        this->_appendOnly = true;
        this->_index.push_back(T());
    }
    VectorVocabulary(const VectorVocabulary& other) : Vocabulary<T>(other) { this->_appendOnly = true; }

    unsigned index(const T& value, bool& found) override
    {
        found = false;
        this->_index.push_back(value);
        return static_cast<unsigned>(this->_index.size() - 1);
    }

    unsigned exists(const T& value, bool& found) const override
    {
        for (unsigned i = 0; i < size(); ++i)
        {
            if (this->_index.at(i) == value)
            {
                found = true;
                return i;
            }
        }
        found = false;
        return Vocabulary<T>::NOT_FOUND;
    }

    // Throws std::out_of_range "index out of range" beyond the last entry.
    const T& value(unsigned idx) const override { return this->_index.at(idx); }
    unsigned size() const override { return static_cast<unsigned>(this->_index.size()); }
    bool empty() const override { return this->_index.size() == 0; }
    Vocabulary<T>* difference(const Vocabulary<T>& other) const override
    {
        return Vocabulary<T>::differenceInto(*this, other,
                                             std::unique_ptr<VectorVocabulary>(new VectorVocabulary));
    }
    Vocabulary<T>* clone() const override { return new VectorVocabulary(*this); }
    void clear() override
    {
        this->_index.clear();
        this->_index.push_back(T());
    }
    // Back to its first size entries, which it holds: as it only appends,
    // they are the ones it held when it had that many.
    void truncate(unsigned size) { this->_index.truncate(size); }

private:
    VectorVocabulary() { this->_appendOnly = true; }
};

} // namespace FastInfoset
} // namespace Kivo

#endif
