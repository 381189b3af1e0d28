#ifndef KIVO_FASTINFOSET_HASHVOCABULARY_H
#define KIVO_FASTINFOSET_HASHVOCABULARY_H

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/fastinfoset/vocabulary.h"

#include <cstring>

namespace Kivo
{
namespace FastInfoset
{

// 32-bit hashes of table entries.
UInt32 vocabularyHash(const QualifiedNameEntry& value);

// The last length (0 to 7) octets of a string as one word, in fixed-size
// loads: a copy of a variable length would be a call.
inline UInt64 vocabularyTail(const char* data, std::size_t length)
{
    UInt64 word = 0;
    int shift = 0;
    if (length & 4)
    {
        UInt32 v;
        std::memcpy(&v, data, 4);
        word = v;
        data += 4;
        shift = 32;
    }
    if (length & 2)
    {
        UInt16 v;
        std::memcpy(&v, data, 2);
        word |= static_cast<UInt64>(v) << shift;
        data += 2;
        shift += 16;
    }
    if (length & 1)
        word |= static_cast<UInt64>(static_cast<unsigned char>(*data)) << shift;
    return word;
}

// The hash of length octets at data, as of the string holding them: eight
// octets at a time, each word mixed in by a multiplication, the tail read
// as a shorter word. Inline: writers hash every name and value they write.
inline UInt32 vocabularyHash(const char* data, std::size_t length)
{
    UInt64 h = 0x9E3779B97F4A7C15ull ^ length;
    for (; length >= 8; data += 8, length -= 8)
    {
        UInt64 w;
        std::memcpy(&w, data, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    if (length > 0)
    {
        h = (h ^ vocabularyTail(data, length)) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    h *= 0xC4CEB9FE1A85EC53ull;
    return static_cast<UInt32>(h >> 32);
}

// Whether n octets at a and b are equal; inline, eight at a time, for the
// short names and values the tables mostly hold.
inline bool sameOctets(const char* a, const char* b, std::size_t n)
{
    for (; n >= 8; a += 8, b += 8, n -= 8)
    {
        UInt64 x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y)
            return false;
    }
    return vocabularyTail(a, n) == vocabularyTail(b, n);
}

inline UInt32 vocabularyHash(const std::string& value)
{
    return vocabularyHash(value.data(), value.size());
}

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
        return indexOf(
            vocabularyHash(value), [&](const T& entry) { return entry == value; }, [&] { return value; },
            found);
    }

    unsigned exists(const T& value, bool& found) const override
    {
        unsigned pos = probe(vocabularyHash(value), [&](const T& entry) { return entry == value; });
        found = pos != NO_SLOT && _slots[pos] != Vocabulary<T>::NOT_FOUND;
        return found ? _slots[pos] : Vocabulary<T>::NOT_FOUND;
    }

    // index() of a string table for length octets at data, which are copied
    // only when they are added.
    unsigned indexOctets(const char* data, std::size_t length, bool& found)
    {
        return indexOf(
            vocabularyHash(data, length),
            [&](const T& entry) { return entry.size() == length && sameOctets(entry.data(), data, length); },
            [&] { return T(data, length); }, found);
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

    // The slot holding the entry that matches, else the free slot where it
    // belongs, else NO_SLOT when the table is full. Entries are compared
    // only when their stored hashes match.
    template <class Matches> unsigned probe(UInt32 hash, const Matches& matches) const
    {
        unsigned size = static_cast<unsigned>(_slots.size());
        unsigned pos = hash % size;
        for (unsigned k = 0; k < size; ++k)
        {
            UInt32 slot = _slots[pos];
            if (slot == Vocabulary<T>::NOT_FOUND)
                return pos;
            if (_hashes[pos] == hash && matches(*this->_index.find(slot)))
                return pos;
            if (++pos == size)
                pos = 0;
        }
        return NO_SLOT;
    }

    // The index of the entry that matches, else a new one made by make().
    template <class Matches, class Make>
    unsigned indexOf(UInt32 hash, const Matches& matches, const Make& make, bool& found)
    {
        unsigned pos = probe(hash, matches);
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
            pos = probe(hash, matches);
        }
        _slots[pos] = n;
        _hashes[pos] = hash;
        this->_index.push_back(make());
        found = false;
        return n;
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
