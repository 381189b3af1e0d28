#ifndef KIVO_FASTINFOSET_HASHVOCABULARY_H
#define KIVO_FASTINFOSET_HASHVOCABULARY_H

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/fastinfoset/vocabulary.h"

namespace Kivo
{
namespace FastInfoset
{

// 32-bit hashes of table entries.
UInt32 vocabularyHash(const std::string& value);
UInt32 vocabularyHash(const QualifiedNameEntry& value);

// A vocabulary table over a fixed number of hash slots with linear probing;
// it holds at most capacity entries, the placeholder included, and throws
// PoolOverflowException "Vocabulary hash table full" beyond that.
template <class T> class HashVocabulary : public Vocabulary<T>
{
public:
    explicit HashVocabulary(unsigned capacity) : HashVocabulary(capacity, false)
    {
        bool found = false;
        index(T(), found);
    }
    HashVocabulary(const HashVocabulary& other)
        : Vocabulary<T>(other), _capacity(other._capacity), _slots(other._slots)
    {
    }

    unsigned index(const T& value, bool& found) override
    {
        unsigned n = static_cast<unsigned>(this->_index.size());
        unsigned home = vocabularyHash(value) % _capacity;
        for (unsigned k = 0; k < _capacity; ++k)
        {
            UInt32& slot = _slots[(home + k) % _capacity];
            if (slot == Vocabulary<T>::NOT_FOUND)
            {
                slot = n;
                this->_index.push_back(value);
                found = false;
                return n;
            }
            if (this->_index.at(slot) == value)
            {
                found = true;
                return slot;
            }
        }
        throw PoolOverflowException("Vocabulary hash table full", 0);
    }

    unsigned exists(const T& value, bool& found) const override
    {
        unsigned home = vocabularyHash(value) % _capacity;
        for (unsigned k = 0; k < _capacity; ++k)
        {
            UInt32 slot = _slots[(home + k) % _capacity];
            if (slot == Vocabulary<T>::NOT_FOUND)
                break;
            if (this->_index.at(slot) == value)
            {
                found = true;
                return slot;
            }
        }
        found = false;
        return Vocabulary<T>::NOT_FOUND;
    }

    const T& value(unsigned idx) const override
    {
        KIVO_ASSERT(this->_index.size() > idx);
        return this->_index.at(idx);
    }
    unsigned size() const override { return static_cast<unsigned>(this->_index.size()); }
    bool empty() const override { return this->_index.size() == 0; }
    Vocabulary<T>* difference(const Vocabulary<T>& other) const override
    {
        return Vocabulary<T>::differenceInto(*this, other, new HashVocabulary(_capacity, false));
    }
    Vocabulary<T>* clone() const override { return new HashVocabulary(*this); }

private:
    HashVocabulary(unsigned capacity, bool) : _capacity(capacity), _slots(capacity, Vocabulary<T>::NOT_FOUND)
    {
        KIVO_ASSERT(capacity > 0);
    }

    UInt32 _capacity;
    std::vector<UInt32> _slots;
};

} // namespace FastInfoset
} // namespace Kivo

#endif
