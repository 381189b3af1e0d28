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

// The octets at data as words, in fixed-size loads: a copy of a variable
// length would be a call.
inline UInt64 vocabularyWord(const char* data)
{
    UInt64 word;
    std::memcpy(&word, data, 8);
    return word;
}

// The length (0 to 8) octets at data as one word that tells apart any two
// runs of that length: two loads that overlap cover 4 to 8 octets, three
// single octets cover 1 to 3.
inline UInt64 vocabularyShortWord(const char* data, std::size_t length)
{
    if (length >= 4)
    {
        UInt32 first, last;
        std::memcpy(&first, data, 4);
        std::memcpy(&last, data + length - 4, 4);
        return first | (static_cast<UInt64>(last) << 32);
    }
    if (length == 0)
        return 0;
    return static_cast<unsigned char>(data[0]) |
           (static_cast<UInt64>(static_cast<unsigned char>(data[length >> 1])) << 8) |
           (static_cast<UInt64>(static_cast<unsigned char>(data[length - 1])) << 16);
}

// The hash of length octets at data, as of the string holding them: eight
// octets at a time, each word mixed in by a multiplication, the last word
// read so that it ends with the string (it may overlap the one before).
// Inline: writers hash every name and value they write.
inline UInt32 vocabularyHash(const char* data, std::size_t length)
{
    UInt64 h = 0x9E3779B97F4A7C15ull ^ length;
    UInt64 last;
    if (length <= 8)
        last = vocabularyShortWord(data, length);
    else
    {
        const char* end = data + length;
        for (; end - data > 8; data += 8)
        {
            h = (h ^ vocabularyWord(data)) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        last = vocabularyWord(end - 8);
    }
    h = (h ^ last) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
    h *= 0xC4CEB9FE1A85EC53ull;
    return static_cast<UInt32>(h >> 32);
}

// Whether n octets at a and b are equal; inline, eight at a time, for the
// short names and values the tables mostly hold.
inline bool sameOctets(const char* a, const char* b, std::size_t n)
{
    if (n <= 8)
        return vocabularyShortWord(a, n) == vocabularyShortWord(b, n);
    for (; n > 8; a += 8, b += 8, n -= 8)
    {
        if (vocabularyWord(a) != vocabularyWord(b))
            return false;
    }
    return vocabularyWord(a + n - 8) == vocabularyWord(b + n - 8);
}

inline UInt32 vocabularyHash(const std::string& value)
{
    return vocabularyHash(value.data(), value.size());
}

// A vocabulary table over hash slots with linear probing; it holds at most
// capacity entries, the placeholder included, and throws
// PoolOverflowException "Vocabulary hash table full" beyond that.
template <class T> class HashVocabulary : public Vocabulary<T>
{
public:
    explicit HashVocabulary(unsigned capacity) : HashVocabulary(capacity, false) { addPlaceholder(); }
    HashVocabulary(const HashVocabulary& other)
        : Vocabulary<T>(other), _capacity(other._capacity), _maxSlots(other._maxSlots), _mask(other._mask),
          _slots(other._slots)
    {
    }

    // Marks what the table holds (a few entries in the first slots, as a
    // reset leaves it) as what restore() gives back; false when it holds
    // more.
    bool markRestorePoint()
    {
        _marked = false;
        const std::size_t n = this->_index.size();
        if (n > MAX_MARKED || _slots.size() != FIRST_SLOTS)
            return false;
        _markedCount = 0;
        for (UInt32 pos = 0; pos < FIRST_SLOTS; ++pos)
        {
            if (_slots[pos].index != Vocabulary<T>::NOT_FOUND)
                _markedSlots[_markedCount++] = MarkedSlot{pos, _slots[pos]};
        }
        _markedEntries = n;
        _markedChanges = this->changes();
        _marked = true;
        return true;
    }
    // Back to what the table held when marked, entries and slots as they
    // were, without adding the entries again: entries are only ever added
    // after the mark (clear() forgets it). False when there is no mark.
    bool restore()
    {
        if (!_marked)
            return false;
        if (this->changes() == _markedChanges)
            return true;
        this->_index.truncate(_markedEntries);
        freeSlots(_slots, FIRST_SLOTS);
        _mask = FIRST_SLOTS - 1;
        for (std::size_t i = 0; i < _markedCount; ++i)
            _slots[_markedSlots[i].pos] = _markedSlots[i].slot;
        _markedChanges = this->changes();
        return true;
    }

    unsigned index(const T& value, bool& found) override
    {
        const Slot& slot = _slots[indexOf(
            vocabularyHash(value), [&](const T& entry) { return entry == value; },
            [&] { this->_index.push_back(value); }, found)];
        return slot.index;
    }

    unsigned exists(const T& value, bool& found) const override
    {
        const Slot& slot =
            _slots[probe(vocabularyHash(value), [&](const T& entry) { return entry == value; })];
        found = slot.index != Vocabulary<T>::NOT_FOUND;
        return slot.index;
    }

    // exists() of a string table for length octets at data with their
    // vocabularyHash, worked out by the caller.
    unsigned existsOctets(const char* data, std::size_t length, UInt32 hash, bool& found) const
    {
        const Slot& slot =
            _slots[probe(hash, [&](const T& entry)
                         { return entry.size() == length && sameOctets(entry.data(), data, length); })];
        found = slot.index != Vocabulary<T>::NOT_FOUND;
        return slot.index;
    }

    // existsOctets() that also gives the slot where the look-up ended: the
    // entry's, else the free one where the octets belong, for addOctets().
    unsigned existsOctets(const char* data, std::size_t length, UInt32 hash, bool& found, UInt32& pos) const
    {
        pos = probe(hash, [&](const T& entry)
                    { return entry.size() == length && sameOctets(entry.data(), data, length); });
        const Slot& slot = _slots[pos];
        found = slot.index != Vocabulary<T>::NOT_FOUND;
        return slot.index;
    }
    // Adds length octets at data, which existsOctets() did not find at pos
    // with this hash, nothing having been added since; pEntry is set to
    // the new entry.
    unsigned addOctets(UInt32 pos, const char* data, std::size_t length, UInt32 hash, const T*& pEntry)
    {
        const Slot& slot = _slots[add(
            pos, hash,
            [&](const T& entry) { return entry.size() == length && sameOctets(entry.data(), data, length); },
            [&] { this->_index.pushText(data, length); })];
        pEntry = this->_index.find(slot.index);
        return slot.index;
    }

    // index() of a string table for length octets at data, which are copied
    // only when they are added; pEntry is set to the table's entry.
    unsigned indexOctets(const char* data, std::size_t length, bool& found, const T*& pEntry)
    {
        return indexOctets(data, length, vocabularyHash(data, length), found, pEntry);
    }
    // The same with the octets' vocabularyHash worked out by the caller.
    unsigned indexOctets(const char* data, std::size_t length, UInt32 hash, bool& found, const T*& pEntry)
    {
        // The entry that matches is kept, so that it is not looked up twice.
        const T* pMatch = nullptr;
        const Slot& slot = _slots[indexOf(
            hash,
            [&](const T& entry)
            {
                if (entry.size() != length || !sameOctets(entry.data(), data, length))
                    return false;
                pMatch = &entry;
                return true;
            },
            [&] { this->_index.pushText(data, length); }, found)];
        pEntry = found ? pMatch : this->_index.find(slot.index);
        return slot.index;
    }

    // Starts loading the slot where the look-up of octets with this
    // vocabularyHash begins, so that the cache misses of several look-ups
    // overlap.
    void prefetch(UInt32 hash) const { __builtin_prefetch(&_slots[hash & _mask]); }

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
    void clear() override
    {
        // A table holding only its placeholder, in the first slots, is as
        // emptied already.
        _marked = false;
        if (this->_index.size() == 1 && _slots.size() == FIRST_SLOTS)
            return;
        this->_index.clear();
        freeSlots(_slots, FIRST_SLOTS);
        _mask = FIRST_SLOTS - 1;
        addPlaceholder();
    }

private:
    // An entry's index (NOT_FOUND when the slot is free) beside its hash, so
    // that a probe reads one place and compares only entries whose hash
    // matches; eight octets, so that large tables stay compact.
    struct Slot
    {
        UInt32 index;
        UInt32 hash;
    };

    // Makes slots hold count free slots: all octets set, NOT_FOUND as index
    // (the hash of a free slot is never read), in one fill.
    static void freeSlots(std::vector<Slot>& slots, std::size_t count)
    {
        static_assert(Vocabulary<T>::NOT_FOUND == 0xFFFFFFFFu, "a free slot is all octets set");
        slots.resize(count);
        std::memset(static_cast<void*>(slots.data()), 0xFF, count * sizeof(Slot));
    }

    HashVocabulary(unsigned capacity, bool) : _capacity(capacity), _maxSlots(FIRST_SLOTS)
    {
        KIVO_ASSERT(capacity > 0);
        // Room for every entry the table may hold at most half full.
        while (_maxSlots < 2 * static_cast<std::size_t>(capacity))
            _maxSlots *= 2;
        freeSlots(_slots, FIRST_SLOTS);
        _mask = FIRST_SLOTS - 1;
    }

    // Puts the placeholder, index 0, in the empty table: its slot is the
    // one its hash picks, as a look-up would add it there, without the
    // look-up.
    void addPlaceholder()
    {
        static const UInt32 hash = vocabularyHash(T());
        this->_index.push_back(T());
        _slots[hash & _mask] = Slot{0, hash};
    }

    // The slot array (a power of two long) starts small and grows while it
    // is at most half full: a document with few strings does not pay for
    // clearing tens of thousands of slots.
    static const unsigned FIRST_SLOTS = 64;

    // Doubles the slot array, so that it stays at least a quarter full: a
    // large table then takes half the cache room it would at an eighth.
    void grow()
    {
        std::size_t size = _slots.size() * 2;
        if (size > _maxSlots)
            size = _maxSlots;
        std::vector<Slot> slots(size, Slot{Vocabulary<T>::NOT_FOUND, Vocabulary<T>::NOT_FOUND});
        UInt32 mask = static_cast<UInt32>(size - 1);
        for (const Slot& slot : _slots)
        {
            if (slot.index == Vocabulary<T>::NOT_FOUND)
                continue;
            UInt32 pos = slot.hash & mask;
            while (slots[pos].index != Vocabulary<T>::NOT_FOUND)
                pos = (pos + 1) & mask;
            slots[pos] = slot;
        }
        _slots.swap(slots);
        _mask = mask;
    }

    // The slot holding the entry that matches, else the free slot where it
    // belongs (the table is never full). Entries are compared only when
    // their stored hashes match.
    template <class Matches> UInt32 probe(UInt32 hash, const Matches& matches) const
    {
        UInt32 pos = hash & _mask;
        for (;;)
        {
            const Slot& slot = _slots[pos];
            if (slot.index == Vocabulary<T>::NOT_FOUND ||
                (slot.hash == hash && matches(*this->_index.find(slot.index))))
                return pos;
            pos = (pos + 1) & _mask;
        }
    }

    // The slot of the entry that matches, else of a new one push() appends.
    template <class Matches, class Push>
    UInt32 indexOf(UInt32 hash, const Matches& matches, const Push& push, bool& found)
    {
        UInt32 pos = probe(hash, matches);
        found = _slots[pos].index != Vocabulary<T>::NOT_FOUND;
        return found ? pos : add(pos, hash, matches, push);
    }

    // Adds the entry that push() appends to the entries, in the free slot
    // pos (found for hash); returns its slot.
    template <class Matches, class Push>
    UInt32 add(UInt32 pos, UInt32 hash, const Matches& matches, const Push& push)
    {
        unsigned n = static_cast<unsigned>(this->_index.size());
        if (n >= _capacity)
            throw PoolOverflowException("Vocabulary hash table full", 0);
        if (2 * (static_cast<std::size_t>(n) + 1) > _slots.size() && _slots.size() < _maxSlots)
        {
            grow();
            pos = probe(hash, matches);
        }
        push();
        _slots[pos] = Slot{n, hash};
        return pos;
    }

    // What markRestorePoint() noted: the entries then, the changes of the
    // entries since which nothing was added, and the slots in use.
    static const std::size_t MAX_MARKED = 4;
    struct MarkedSlot
    {
        UInt32 pos;
        Slot slot;
    };
    bool _marked = false;
    std::size_t _markedEntries = 0;
    UInt64 _markedChanges = 0;
    std::size_t _markedCount = 0;
    MarkedSlot _markedSlots[MAX_MARKED] = {};

    // The most entries the table holds, the placeholder included.
    UInt32 _capacity;
    std::size_t _maxSlots;
    UInt32 _mask;
    std::vector<Slot> _slots;
};

} // namespace FastInfoset
} // namespace Kivo

#endif
