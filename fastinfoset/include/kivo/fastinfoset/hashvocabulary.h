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
        if (_slots.size() < _capacity && 2 * (n + 1) > _slots.size())
        {
            grow();
            pos = probe(value, hash);
        }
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
        return Vocabulary<T>::differenceInto(
            *this, other, std::unique_ptr<HashVocabulary>(new HashVocabulary(_capacity, false)));
    }
    Vocabulary<T>* clone() const override { return new HashVocabulary(*this); }

private:
    HashVocabulary(unsigned capacity, bool)
        : _capacity(capacity),
          _slots(capacity < FIRST_SLOTS ? capacity : FIRST_SLOTS, Vocabulary<T>::NOT_FOUND),
          _hashes(_slots.size(), 0)
    {
        KIVO_ASSERT(capacity > 0);
    }

    // The slot array starts small and grows, up to one slot per entry the
    // table may hold, while it is at most half full: a document with few
    // strings does not pay for clearing tens of thousands of slots.
    static const unsigned FIRST_SLOTS = 64;

    void grow()
    {
        std::size_t size = _slots.size() * 4;
        if (size > _capacity)
            size = _capacity;
        std::vector<UInt32> slots(size, Vocabulary<T>::NOT_FOUND);
        std::vector<UInt32> hashes(size, 0);
        for (std::size_t i = 0; i < _slots.size(); ++i)
        {
            if (_slots[i] == Vocabulary<T>::NOT_FOUND)
                continue;
            std::size_t pos = _hashes[i] % size;
            while (slots[pos] != Vocabulary<T>::NOT_FOUND)
                pos = pos + 1 == size ? 0 : pos + 1;
            slots[pos] = _slots[i];
            hashes[pos] = _hashes[i];
        }
        _slots.swap(slots);
        _hashes.swap(hashes);
    }

    static const unsigned NO_SLOT = 0xFFFFFFFF;

    // The slot holding value, else the free slot where it belongs, else
    // NO_SLOT when the table is full. Entries are compared only when their
    // stored hashes match.
    unsigned probe(const T& value, UInt32 hash) const
    {
        unsigned size = static_cast<unsigned>(_slots.size());
        unsigned pos = hash % size;
        for (unsigned k = 0; k < size; ++k)
        {
            UInt32 slot = _slots[pos];
            if (slot == Vocabulary<T>::NOT_FOUND)
                return pos;
            if (_hashes[pos] == hash && *this->_index.find(slot) == value)
                return pos;
            if (++pos == size)
                pos = 0;
        }
        return NO_SLOT;
    }

    // The most entries the table holds, the placeholder included.
    UInt32 _capacity;
    // Entry index per slot (NOT_FOUND when free) and the hash of that entry.
    std::vector<UInt32> _slots;
    std::vector<UInt32> _hashes;
};

} // namespace FastInfoset
} // namespace Kivo

#endif
