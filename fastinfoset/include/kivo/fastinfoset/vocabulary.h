#ifndef KIVO_FASTINFOSET_VOCABULARY_H
#define KIVO_FASTINFOSET_VOCABULARY_H

#include "kivo/fastinfoset/qualifiednameentry.h"
#include "kivo/types.h"
#include "kivo/xml/shorttext.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Kivo
{
namespace FastInfoset
{

// Entry storage of a vocabulary table in index order. It grows by chunks of
// doubling room (256, 512, ...), so a stored entry never moves and
// references into the table stay valid while it lives; the chunk of an
// index follows from its bit length.
template <class T> class VocabularyStore
{
public:
    VocabularyStore() : _size(0) {}
    VocabularyStore(const VocabularyStore& other) : _size(other._size)
    {
        _chunks.reserve(other._chunks.size());
        for (std::size_t k = 0; k < other._chunks.size(); ++k)
        {
            const std::vector<T>& chunk = other._chunks[k];
            // Only the entries in use; not the ones the first chunk keeps
            // from before a clear().
            const std::size_t n = k == 0 ? std::min(chunk.size(), other._size) : chunk.size();
            _chunks.emplace_back();
            _chunks.back().reserve(chunkRoom(k));
            _chunks.back().assign(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
        }
    }
    VocabularyStore& operator=(const VocabularyStore&) = delete;

    // An entry the first chunk kept from before a clear() is written over,
    // in the room it has, rather than destroyed then and made anew now.
    void push_back(const T& value)
    {
        ++_changes;
        if (T* pKept = kept())
        {
            *pKept = value;
            ++_size;
            return;
        }
        append(T(value));
    }
    void push_back(T&& value)
    {
        ++_changes;
        if (T* pKept = kept())
        {
            *pKept = std::move(value);
            ++_size;
            return;
        }
        append(std::move(value));
    }
    // push_back(T(text, length)) of a store of strings.
    void pushText(const char* text, std::size_t length)
    {
        ++_changes;
        if (T* pKept = kept())
        {
            Kivo::XML::assignShortText(*pKept, text, length);
            ++_size;
            return;
        }
        append(T(text, length));
    }

    const T& at(std::size_t i) const
    {
        const T* p = find(i);
        if (!p)
            throw std::out_of_range("index out of range");
        return *p;
    }
    // The entry at i, or null beyond the last one.
    const T* find(std::size_t i) const
    {
        if (i >= _size)
            return nullptr;
        if (i < FIRST_ROOM)
            return &_chunks[0][i];
        // Chunk k holds the indexes from FIRST_ROOM * (2^k - 1) on.
        std::size_t k = bitLength((i / FIRST_ROOM) + 1) - 1;
        return &_chunks[k][i - FIRST_ROOM * ((std::size_t(1) << k) - 1)];
    }

    std::size_t size() const { return _size; }
    // Counts the entries added and the emptyings: while it stays, so do
    // the entries.
    UInt64 changes() const { return _changes; }

    // Empties the store. The first chunk keeps its room and its entries,
    // up to the first that holds much room of its own (a long string), for
    // the entries that come to be written over.
    void clear() { truncate(0); }
    // Keeps the first keep entries, at most the first chunk's, and empties
    // the rest as clear() does.
    void truncate(std::size_t keep)
    {
        keep = keep < FIRST_ROOM ? keep : FIRST_ROOM;
        ++_changes;
        if (_chunks.size() > 1)
            _chunks.resize(1);
        if (!_chunks.empty())
        {
            std::vector<T>& chunk = _chunks[0];
            const std::size_t used = std::min(chunk.size(), _size);
            std::size_t n = keep;
            while (n < used && isSmallEntry(chunk[n]))
                ++n;
            if (n < used)
                chunk.erase(chunk.begin() + static_cast<std::ptrdiff_t>(n), chunk.end());
        }
        _size = std::min(_size, keep);
    }
    static const std::size_t FIRST_ROOM = 256;

private:
    // The first chunk's entry at _size kept from before a clear(), if any.
    T* kept() { return !_chunks.empty() && _size < _chunks[0].size() ? &_chunks[0][_size] : nullptr; }
    void append(T&& value)
    {
        if (_chunks.empty() || _chunks.back().size() == chunkRoom(_chunks.size() - 1))
        {
            _chunks.emplace_back();
            _chunks.back().reserve(chunkRoom(_chunks.size() - 1));
        }
        _chunks.back().push_back(std::move(value));
        ++_size;
    }
    // Whether an entry may be kept through a clear(): strings of up to 64
    // characters' room, and every other kind of entry.
    static bool isSmallEntry(const std::string& entry) { return entry.capacity() <= 64; }
    template <class U> static bool isSmallEntry(const U&) { return true; }

    static std::size_t chunkRoom(std::size_t k) { return FIRST_ROOM << k; }
    static std::size_t bitLength(std::size_t n)
    {
#if defined(__GNUC__)
        return n == 0 ? 0 : 8 * sizeof(unsigned long long) - static_cast<std::size_t>(__builtin_clzll(n));
#else
        std::size_t bits = 0;
        for (; n != 0; n >>= 1)
            ++bits;
        return bits;
#endif
    }

    std::vector<std::vector<T>> _chunks;
    std::size_t _size;
    UInt64 _changes = 0;
};

// A table of strings or qualified names indexed in the order added; index 0
// holds a placeholder, so the first entry a document adds gets index 1.
// clone() and difference() return a new table the caller owns (wrap it in a
// std::unique_ptr): a raw pointer keeps the virtual signatures that every
// table overrides.
template <class T> class Vocabulary
{
public:
    static const unsigned NOT_FOUND = 0xFFFFFFFF;

    virtual ~Vocabulary() = default;

    // The index of value, added at the end when new; found tells which.
    virtual unsigned index(const T& value, bool& found) = 0;
    // The index of value or NOT_FOUND; never adds.
    virtual unsigned exists(const T& value, bool& found) const = 0;
    virtual const T& value(unsigned idx) const = 0;
    virtual unsigned size() const = 0;
    // The entry at idx, or null beyond the last one: the readers' lookup,
    // without a virtual call, over the store every table keeps in index order.
    const T* entry(unsigned idx) const { return _index.find(idx); }
    // Changes with every entry added and every emptying (every table keeps
    // its entries in that store).
    UInt64 changes() const { return _index.changes(); }
    // index(), without the virtual call where the table only appends (a
    // reader's table): the readers' adding, once for every name and value
    // a document brings.
    unsigned add(const T& value, bool& found)
    {
        if (!_appendOnly)
            return index(value, found);
        found = false;
        _index.push_back(value);
        return static_cast<unsigned>(_index.size() - 1);
    }
    // add() of a string table for the length characters at text, copied
    // once, into the table. Inline: a reader calls it for most names and
    // values a small document brings, and a call cost it a twentieth.
    [[gnu::always_inline]] unsigned addText(const char* text, std::size_t length, bool& found)
    {
        if (!_appendOnly)
            return index(T(text, length), found);
        found = false;
        _index.pushText(text, length);
        return static_cast<unsigned>(_index.size() - 1);
    }
    virtual bool empty() const = 0;
    // A new table (owned by the caller) of the entries other lacks, numbered from 0.
    virtual Vocabulary* difference(const Vocabulary& other) const = 0;
    virtual Vocabulary* clone() const = 0;
    // Back to the table a constructor gives (the placeholder alone, where
    // the kind of table has one), keeping room it has taken.
    virtual void clear() = 0;

protected:
    Vocabulary() = default;
    Vocabulary(const Vocabulary& other) : _index(other._index) {}
    Vocabulary& operator=(const Vocabulary&) = delete;

    template <class Derived>
    static Derived* differenceInto(const Vocabulary& self, const Vocabulary& other,
                                   std::unique_ptr<Derived> pResult)
    {
        for (unsigned i = 0; i < self.size(); ++i)
        {
            const T& v = self.value(i);
            bool found = false;
            other.exists(v, found);
            if (!found)
                pResult->index(v, found);
        }
        return pResult.release();
    }

    VocabularyStore<T> _index;
    // Set by the tables whose index() appends without searching.
    bool _appendOnly = false;
};

template <class T> const unsigned Vocabulary<T>::NOT_FOUND;

} // namespace FastInfoset
} // namespace Kivo

#endif
