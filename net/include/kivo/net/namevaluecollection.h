#ifndef KIVO_NET_NAMEVALUECOLLECTION_H
#define KIVO_NET_NAMEVALUECOLLECTION_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace Kivo
{
namespace Net
{

// A multimap of names to values whose names compare without regard to the
// case of ASCII letters. Iteration runs in ascending name order; entries with
// equal names keep the order in which they were added, and the first of them
// is the one that get() and set() see. The base of message headers, form
// fields, media-type parameters and cookie attributes.
//
// The entries lie in one array, in the order they were added, with a list
// of their places in name order beside it: a head holds a handful of fields,
// which a look at each finds faster than a walk down a tree, and an entry
// added takes the next place without moving the others, reusing the storage
// of an entry that was there before. As with any array, a change (set, add,
// erase, clear, assignment) may move the entries: references and iterators
// into the collection are good until the next change. A name or value passed
// to set or add may be one of the collection's own.
class NameValueCollection
{
public:
    // The order of icompare. Defined here, so that the look-ups,
    // which compare a name a few times each, can take it in.
    struct ILess
    {
        bool operator()(const std::string& s1, const std::string& s2) const { return compare(s1, s2) < 0; }

        // The order as a comparison of three outcomes: negative when s1
        // orders before s2, zero when neither does (equal), positive after.
        static int compare(const std::string& s1, const std::string& s2)
        {
            const std::size_t length = s1.size() < s2.size() ? s1.size() : s2.size();
            const char* p1 = s1.data();
            const char* p2 = s2.data();
            for (std::size_t i = alikeWords(p1, p2, length); i < length; ++i)
            {
                if (p1[i] != p2[i])
                {
                    const int c1 = lower(p1[i]);
                    const int c2 = lower(p2[i]);
                    if (c1 != c2)
                        return c1 < c2 ? -1 : 1;
                }
            }
            return s1.size() < s2.size() ? -1 : (s1.size() > s2.size() ? 1 : 0);
        }

        // Whether neither name orders before the other: of one length, and
        // alike once ASCII letters are in lower case.
        static bool equal(const std::string& s1, const std::string& s2)
        {
            const std::size_t length = s1.size();
            if (length != s2.size())
                return false;
            const char* p1 = s1.data();
            const char* p2 = s2.data();
            std::size_t i = alikeWords(p1, p2, length);
            // Names looked up are most often the same octets: once the whole
            // words are alike, the last word (overlapping them) may end the
            // look at once.
            if (length >= 8 && i == length - length % 8 && lastWordAlike(p1, p2, length))
                return true;
            for (; i < length; ++i)
            {
                if (p1[i] != p2[i] && lower(p1[i]) != lower(p2[i]))
                    return false;
            }
            return true;
        }

    private:
        // How many of the first octets of p1 and p2 are the same, counted
        // eight at a time (and within the word that differs, where the
        // octets' order in a word is known): equal octets are passed over
        // unlowered, and names
        // compared here mostly share their case and long prefixes
        // ("Content-").
        static std::size_t alikeWords(const char* p1, const char* p2, std::size_t length)
        {
            std::size_t i = 0;
            for (; i + 8 <= length; i += 8)
            {
                std::uint64_t w1;
                std::uint64_t w2;
                std::memcpy(&w1, p1 + i, 8);
                std::memcpy(&w2, p2 + i, 8);
                if (w1 != w2)
                {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
                    // The first octets of the word that differ, the lowest.
                    i += std::size_t(__builtin_ctzll(w1 ^ w2)) / 8;
#endif
                    break;
                }
            }
            return i;
        }

        // Whether the last eight of the length (at least eight) octets of p1
        // and p2 are the same.
        static bool lastWordAlike(const char* p1, const char* p2, std::size_t length)
        {
            std::uint64_t w1;
            std::uint64_t w2;
            std::memcpy(&w1, p1 + length - 8, 8);
            std::memcpy(&w2, p2 + length - 8, 8);
            return w1 == w2;
        }

        // An ASCII letter in lower case, anything else as it is (bytes
        // beyond ASCII as negative numbers, as icompare orders them).
        static int lower(char c)
        {
            return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : static_cast<signed char>(c);
        }
    };

    // first: the name, second: the value.
    using Entry = std::pair<std::string, std::string>;
    using Entries = std::vector<Entry>;
    using Places = std::vector<std::uint32_t>;

    // Runs over the entries in name order.
    class ConstIterator
    {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entry*;
        using reference = const Entry&;

        ConstIterator() : _pEntries(nullptr), _pPlace(nullptr) {}
        ConstIterator(const Entry* pEntries, const std::uint32_t* pPlace)
            : _pEntries(pEntries), _pPlace(pPlace)
        {
        }
        reference operator*() const { return _pEntries[*_pPlace]; }
        pointer operator->() const { return &_pEntries[*_pPlace]; }
        ConstIterator& operator++()
        {
            ++_pPlace;
            return *this;
        }
        ConstIterator operator++(int)
        {
            ConstIterator it = *this;
            ++_pPlace;
            return it;
        }
        ConstIterator& operator--()
        {
            --_pPlace;
            return *this;
        }
        ConstIterator operator--(int)
        {
            ConstIterator it = *this;
            --_pPlace;
            return it;
        }
        bool operator==(const ConstIterator& it) const { return _pPlace == it._pPlace; }
        bool operator!=(const ConstIterator& it) const { return _pPlace != it._pPlace; }

    private:
        const Entry* _pEntries;
        const std::uint32_t* _pPlace;
    };
    using Iterator = ConstIterator;

    NameValueCollection();
    NameValueCollection(const NameValueCollection& nvc);
    virtual ~NameValueCollection();

    NameValueCollection& operator=(const NameValueCollection& nvc);
    void swap(NameValueCollection& nvc);

    // The value of the first entry named name; NotFoundException (the name as
    // message) when there is none.
    const std::string& operator[](const std::string& name) const;
    const std::string& get(const std::string& name) const;
    const std::string& get(const std::string& name, const std::string& defaultValue) const;

    // Replaces the value of the first entry named name, or adds one.
    void set(const std::string& name, const std::string& value);
    // Adds an entry behind the existing ones of the same name.
    void add(const std::string& name, const std::string& value);

    bool has(const std::string& name) const;
    ConstIterator find(const std::string& name) const;
    ConstIterator begin() const
    {
        return ConstIterator(_entries.data(), _order.data());
    }
    ConstIterator end() const
    {
        return ConstIterator(_entries.data(), _order.data() + _size);
    }
    bool empty() const
    {
        return _size == 0;
    }
    std::size_t size() const
    {
        return _size;
    }

    // Removes every entry named name.
    void erase(const std::string& name);
    void clear();

protected:
    // Adds the entries behind the existing ones of their names, in their
    // order, as add() would one by one; in time n log n for all of them,
    // where add() moves the places ordered behind each one. For lists read
    // from a peer (parameters, cookies, form fields), whose names come in
    // any order.
    void addAll(Entries&& added);

private:
    friend class MessageHeader;

    // The position in _order of the first entry ordered after name.
    Places::iterator upperBound(const std::string& name);
    // The place of the first entry named name, or _size.
    std::size_t placeOf(const std::string& name) const;
    // Adds an entry at the next place, listed in name order at pos; name and
    // value may be the collection's own.
    void insertAt(Places::iterator pos, const std::string& name, const std::string& value);
    // Whether text is the name or value of one of the entries, spares included.
    bool holds(const std::string& text) const;
    // Takes arrays a thread kept when the collection has none.
    void borrow();
    // After the entry's strings took text: whether clear() has storage to
    // give back (see _trimDue).
    void noteTaken(const Entry& entry);

    // The entries in the order they were added, then spare ones (whose
    // strings keep their storage for the entries added next): _size of them
    // are the collection's.
    Entries _entries;
    // The places of the entries in name order, those of equal names in the
    // order they were added.
    Places _order;
    std::size_t _size;
    // Whether an entry may hold more storage than clear() keeps, or there
    // may be more entries than it keeps: set as they take text, so that a
    // clear of a head's few short fields, on every request, looks at none.
    bool _trimDue;
};

} // namespace Net
} // namespace Kivo

#endif
