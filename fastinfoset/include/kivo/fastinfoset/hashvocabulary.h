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
        : Vocabulary<T>(other), _capacity(other._capacity), _slots(other._slots), _hashes(other._hashes)
    {
    }

    unsigned index(const T& value, bool& found) override
    {
        UInt32 hash = vocabularyHash(value);
        unsigned pos = probe(value, hash);
        if (pos == NO_SLOT)
            throw PoolOverflowException("Vocabulary hash table full", 0);
        if (_slots[pos] != Vocabulary<T>::NOT_FOUND)
        {
            found = true;
            return _slots[pos];
        }
        unsigned n = static_cast<unsigned>(this->_index.size());
        _slots[pos] = n;
        _hashes[pos] = hash;
        this->_index.push_back(value);
        found = false;
        return n;
    }

    unsigned exists(const T& value, bool& found) const override
    {
        unsigned pos = probe(value, vocabularyHash(value));
        found = pos != NO_SLOT && _slots[pos] != Vocabulary<T>::NOT_FOUND;
        return found ? _slots[pos] : Vocabulary<T>::NOT_FOUND;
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
    HashVocabulary(unsigned capacity, bool)
        : _capacity(capacity), _slots(capacity, Vocabulary<T>::NOT_FOUND), _hashes(capacity, 0)
    {
        KIVO_ASSERT(capacity > 0);
    }

    static const unsigned NO_SLOT = 0xFFFFFFFF;

    // The slot holding value, else the free slot where it belongs, else
    // NO_SLOT when the table is full. Entries are compared only when their
    // stored hashes match.
    unsigned probe(const T& value, UInt32 hash) const
    {
        unsigned pos = hash % _capacity;
        for (unsigned k = 0; k < _capacity; ++k)
        {
            UInt32 slot = _slots[pos];
            if (slot == Vocabulary<T>::NOT_FOUND)
                return pos;
            if (_hashes[pos] == hash && *this->_index.find(slot) == value)
                return pos;
            if (++pos == _capacity)
                pos = 0;
        }
        return NO_SLOT;
    }

    UInt32 _capacity;
    // Entry index per slot (NOT_FOUND when free) and the hash of that entry.
    std::vector<UInt32> _slots;
    std::vector<UInt32> _hashes;
};

} // namespace FastInfoset
} // namespace Kivo

#endif
