#include "kivo/net/namevaluecollection.h"

#include "kivo/exception.h"
#include "kivo/threadspare.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

namespace Kivo
{
namespace Net
{

namespace
{

using Entries = NameValueCollection::Entries;
using Entry = NameValueCollection::Entry;
using Places = NameValueCollection::Places;

// Up to this many entries a name is looked for in each, comparing lengths
// first, which costs less than a binary search among a head's few fields;
// beyond it, by a binary search in name order.
constexpr std::size_t LINEAR_SEARCH_LIMIT = 16;

// The first of the places in order[0, size) whose entry is named name (the
// earliest added of them), or order[size].
Places::const_iterator firstNamed(const Entries& entries, const Places& order, std::size_t size,
                                  const std::string& name)
{
    const Places::const_iterator end = order.begin() + std::ptrdiff_t(size);
    const Places::const_iterator pos =
        std::lower_bound(order.begin(), end, name,
                         [&entries](std::uint32_t place, const std::string& n)
                         { return NameValueCollection::ILess()(entries[place].first, n); });
    return pos != end && NameValueCollection::ILess::equal(entries[*pos].first, name) ? pos : end;
}

// The place of the first entry named name among the first size, or size.
// Up to the limit the entries are looked at in turn, comparing lengths
// first; beyond it the places are searched in name order. These helpers are
// the collection's own, so that its few steps a field are taken in line.
inline std::size_t placeIn(const Entries& entries, const Places& order, std::size_t size,
                           const std::string& name)
{
    if (size > LINEAR_SEARCH_LIMIT)
    {
        const Places::const_iterator pos = firstNamed(entries, order, size, name);
        return pos == order.begin() + std::ptrdiff_t(size) ? size : *pos;
    }
    std::size_t place = 0;
    while (place < size && !NameValueCollection::ILess::equal(entries[place].first, name))
        ++place;
    return place;
}

// The position in order of the first entry ordered after name: behind the
// equal names already present.
inline Places::iterator upperBoundIn(const Entries& entries, Places& order, const std::string& name)
{
    const NameValueCollection::ILess less;
    if (order.size() > LINEAR_SEARCH_LIMIT)
        return std::upper_bound(order.begin(), order.end(), name,
                                [&](const std::string& n, std::uint32_t place)
                                { return less(n, entries[place].first); });
    Places::iterator pos = order.begin();
    while (pos != order.end() && !less(name, entries[*pos].first))
        ++pos;
    return pos;
}

// Whether the two texts are the same octets. A head's names and values are
// short: up to sixteen octets they are compared as two words (or half
// words, or octets), which overlap where the text is shorter, in place of a
// call of memcmp.
inline bool sameText(const std::string& a, const std::string& b)
{
    const std::size_t n = a.size();
    if (n != b.size())
        return false;
    const char* p = a.data();
    const char* q = b.data();
    if (n > 16)
        return std::memcmp(p, q, n) == 0;
    // The octets at x as one word of word's type.
    const auto load = [](auto word, const char* x)
    {
        std::memcpy(&word, x, sizeof(word));
        return word;
    };
    if (n >= 8)
    {
        const std::uint64_t w = 0;
        return ((load(w, p) ^ load(w, q)) | (load(w, p + n - 8) ^ load(w, q + n - 8))) == 0;
    }
    if (n >= 4)
    {
        const std::uint32_t w = 0;
        return ((load(w, p) ^ load(w, q)) | (load(w, p + n - 4) ^ load(w, q + n - 4))) == 0;
    }
    for (std::size_t i = 0; i < n; ++i)
    {
        if (p[i] != q[i])
            return false;
    }
    return true;
}

// Whether text is the name or value of one of the entries, spares included.
inline bool within(const Entries& entries, const std::string& text)
{
    const std::less_equal<const void*> notAfter;
    const std::less<const void*> before;
    const void* pText = &text;
    return notAfter(static_cast<const void*>(entries.data()), pText) &&
           before(pText, static_cast<const void*>(entries.data() + entries.size()));
}

// The arrays of collections ended on this thread, kept (up to a bound) for
// the collections made next: a server makes and drops a few collections a
// request, with the same few names again and again. An array comes with its
// entries, whose strings the new names and values reuse; an entry whose
// strings hold more than a header line's worth gives its storage back
// first, so that a large form field or cookie does not stay with the
// thread, and an array of many entries is freed.
class ArrayCache
{
public:
    static constexpr std::size_t MAX_ARRAYS = 4;
    static constexpr std::size_t MAX_KEPT_ENTRIES = 32;
    static constexpr std::size_t MAX_KEPT_CAPACITY = 512;

    ArrayCache() : _first(0), _count(0) {}

    // Frees the storage of the entries that hold much, or of all of them
    // when there are many.
    static void trim(Entries& entries)
    {
        if (entries.size() > MAX_KEPT_ENTRIES)
        {
            Entries().swap(entries);
            return;
        }
        for (Entry& entry : entries)
        {
            // A swap, not an assignment: a moved-in empty string would leave
            // the storage where it is.
            if (entry.first.capacity() + entry.second.capacity() > MAX_KEPT_CAPACITY)
                Entry().swap(entry);
        }
    }

    // Takes the storage of the arrays, which the collection gives up, while
    // the thread's cache has room.
    static void keep(Entries& entries, Places& order)
    {
        if (entries.capacity() == 0 || entries.size() > MAX_KEPT_ENTRIES)
            return;
        // A collection being dropped makes no cache: only one being filled
        // does, so that dropping one never allocates.
        ArrayCache* pCache = get(false);
        if (!pCache || pCache->_count == MAX_ARRAYS)
            return;
        trim(entries);
        order.clear();
        Kept& kept = pCache->_kept[(pCache->_first + pCache->_count) % MAX_ARRAYS];
        kept.first.swap(entries);
        kept.second.swap(order);
        ++pCache->_count;
    }

    // Gives the arrays, which have no storage yet, kept ones, when there are.
    static void lend(Entries& entries, Places& order)
    {
        ArrayCache* pCache = get(true);
        if (!pCache || pCache->_count == 0)
            return;
        Kept& kept = pCache->_kept[pCache->_first];
        entries.swap(kept.first);
        order.swap(kept.second);
        pCache->_first = (pCache->_first + 1) % MAX_ARRAYS;
        --pCache->_count;
    }

private:
    // The thread's cache, made first when create; null once it is gone
    // with its thread.
    static ArrayCache* get(bool create)
    {
        ThreadSpare<ArrayCache>* pSpare = ThreadSpare<ArrayCache>::of(create);
        return pSpare ? &pSpare->parts : nullptr;
    }

    // The arrays in the order they were kept, lent in the same order: a
    // server's collections of a request give their arrays back in the order
    // they took them (the request's, then the answer's), so each gets back
    // the entries of its kind, whose strings hold its text already.
    using Kept = std::pair<Entries, Places>;
    std::array<Kept, MAX_ARRAYS> _kept;
    std::size_t _first;
    std::size_t _count;
};

} // namespace

inline void NameValueCollection::noteTaken(const Entry& entry)
{
    if (entry.first.capacity() + entry.second.capacity() > ArrayCache::MAX_KEPT_CAPACITY ||
        _entries.size() > ArrayCache::MAX_KEPT_ENTRIES)
        _trimDue = true;
}

NameValueCollection::NameValueCollection() : _size(0), _trimDue(false) {}

NameValueCollection::NameValueCollection(const NameValueCollection& nvc) : _size(0), _trimDue(false)
{
    *this = nvc;
}

NameValueCollection::~NameValueCollection()
{
    ArrayCache::keep(_entries, _order);
}

NameValueCollection& NameValueCollection::operator=(const NameValueCollection& nvc)
{
    if (&nvc == this)
        return *this;
    borrow();
    // Empty until the copy is complete, should it fail.
    _size = 0;
    _order.clear();
    for (std::size_t i = 0; i < nvc._size; ++i)
    {
        if (i < _entries.size())
            _entries[i] = nvc._entries[i];
        else
            _entries.push_back(nvc._entries[i]);
    }
    _order.assign(nvc._order.begin(), nvc._order.end());
    _size = nvc._size;
    _trimDue = true;
    return *this;
}

void NameValueCollection::swap(NameValueCollection& nvc)
{
    _entries.swap(nvc._entries);
    _order.swap(nvc._order);
    std::swap(_size, nvc._size);
    std::swap(_trimDue, nvc._trimDue);
}

const std::string& NameValueCollection::operator[](const std::string& name) const
{
    return get(name);
}

const std::string& NameValueCollection::get(const std::string& name) const
{
    const std::size_t place = placeIn(_entries, _order, _size, name);
    if (place == _size)
        throw NotFoundException(name);
    return _entries[place].second;
}

const std::string& NameValueCollection::get(const std::string& name, const std::string& defaultValue) const
{
    const std::size_t place = placeIn(_entries, _order, _size, name);
    return place == _size ? defaultValue : _entries[place].second;
}

void NameValueCollection::set(const std::string& name, const std::string& value)
{
    if (_size <= LINEAR_SEARCH_LIMIT)
    {
        // Among a head's few fields one walk in name order finds the first
        // entry of the name (the earliest added of them, as get() finds
        // it), which takes the value, or else the place of the new entry,
        // before the first name ordered after it.
        std::size_t index = 0;
        for (; index < _size; ++index)
        {
            Entry& entry = _entries[_order[index]];
            const int order = ILess::compare(name, entry.first);
            if (order == 0)
            {
                entry.second = value;
                noteTaken(entry);
                return;
            }
            if (order < 0)
                break;
        }
        if (_entries.capacity() == 0)
            borrow();
        insertAt(_order.begin() + std::ptrdiff_t(index), name, value);
        return;
    }
    // The first entry of the name, as get() finds it, takes the value.
    const std::size_t place = placeIn(_entries, _order, _size, name);
    if (place != _size)
    {
        _entries[place].second = value;
        noteTaken(_entries[place]);
        return;
    }
    if (_entries.capacity() == 0)
        borrow();
    insertAt(upperBoundIn(_entries, _order, name), name, value);
}

void NameValueCollection::add(const std::string& name, const std::string& value)
{
    if (_entries.capacity() == 0)
        borrow();
    insertAt(upperBoundIn(_entries, _order, name), name, value);
}

void NameValueCollection::addAll(Entries&& added)
{
    if (added.empty())
        return;
    borrow();
    // Room first, so that nothing below fails half way through.
    _entries.reserve(_size + added.size());
    _order.reserve(_size + added.size());
    const std::size_t first = _size;
    _trimDue = true;
    for (Entry& entry : added)
    {
        if (_size < _entries.size())
        {
            _entries[_size].first.swap(entry.first);
            _entries[_size].second.swap(entry.second);
        }
        else
        {
            _entries.push_back(std::move(entry));
        }
        _order.push_back(std::uint32_t(_size));
        ++_size;
    }
    // Both steps are stable: the new places keep their order among equal
    // names, and go behind the equal ones there before.
    const auto less = [this](std::uint32_t a, std::uint32_t b)
    { return ILess()(_entries[a].first, _entries[b].first); };
    const Places::iterator middle = _order.begin() + std::ptrdiff_t(first);
    std::stable_sort(middle, _order.end(), less);
    std::inplace_merge(_order.begin(), middle, _order.end(), less);
}

bool NameValueCollection::has(const std::string& name) const
{
    return placeIn(_entries, _order, _size, name) != _size;
}

NameValueCollection::ConstIterator NameValueCollection::find(const std::string& name) const
{
    if (_size > LINEAR_SEARCH_LIMIT)
        return ConstIterator(_entries.data(),
                             _order.data() + (firstNamed(_entries, _order, _size, name) - _order.begin()));
    const std::size_t place = placeIn(_entries, _order, _size, name);
    if (place == _size)
        return end();
    // The earliest added of the equal names is the first of them in name order.
    const Places::const_iterator pos =
        std::find(_order.begin(), _order.begin() + std::ptrdiff_t(_size), std::uint32_t(place));
    return ConstIterator(_entries.data(), &*pos);
}

void NameValueCollection::erase(const std::string& name)
{
    if (placeIn(_entries, _order, _size, name) == _size)
        return;
    if (holds(name))
    {
        erase(std::string(name));
        return;
    }
    // How far each entry kept moves down: by the removed ones before it.
    constexpr std::uint32_t REMOVED = ~std::uint32_t(0);
    Places shift(_size);
    std::uint32_t removed = 0;
    std::size_t to = 0;
    for (std::size_t from = 0; from < _size; ++from)
    {
        if (ILess::equal(_entries[from].first, name))
        {
            shift[from] = REMOVED;
            ++removed;
            continue;
        }
        shift[from] = removed;
        // The removed ones become spares, behind the others.
        if (to != from)
            std::swap(_entries[to], _entries[from]);
        ++to;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _size; ++i)
    {
        const std::uint32_t place = _order[i];
        if (shift[place] != REMOVED)
            _order[kept++] = place - shift[place];
    }
    _order.resize(kept);
    _size = kept;
}

void NameValueCollection::clear()
{
    _size = 0;
    _order.clear();
    if (_trimDue)
    {
        ArrayCache::trim(_entries);
        _trimDue = false;
    }
}

std::size_t NameValueCollection::placeOf(const std::string& name) const
{
    return placeIn(_entries, _order, _size, name);
}

NameValueCollection::Places::iterator NameValueCollection::upperBound(const std::string& name)
{
    return upperBoundIn(_entries, _order, name);
}

void NameValueCollection::insertAt(Places::iterator pos, const std::string& name, const std::string& value)
{
    // A name or value of the collection's own may move below: a copy goes in.
    if (within(_entries, name) || within(_entries, value))
    {
        insertAt(pos, std::string(name), std::string(value));
        return;
    }
    // The spare entry is filled first, so that a failed copy leaves the
    // collection as it was.
    const std::size_t index = std::size_t(pos - _order.begin());
    if (_size < _entries.size())
    {
        // A spare most often holds the text it is given again: a server
        // sets the same fields in the same order on every answer, and its
        // requests come with the same fields.
        Entry& spare = _entries[_size];
        if (!sameText(spare.first, name))
            spare.first = name;
        if (!sameText(spare.second, value))
            spare.second = value;
    }
    else
    {
        _entries.emplace_back(name, value);
    }
    noteTaken(_entries[_size]);
    // The places from index on move up by one: a head's few of them, one
    // by one, cost less than the vector's general insert.
    _order.push_back(std::uint32_t(_size));
    std::uint32_t moving = std::uint32_t(_size);
    for (std::size_t i = index; i < _size; ++i)
        std::swap(_order[i], moving);
    _order[_size] = moving;
    ++_size;
}

bool NameValueCollection::holds(const std::string& text) const
{
    return within(_entries, text);
}

void NameValueCollection::borrow()
{
    if (_entries.capacity() == 0)
        ArrayCache::lend(_entries, _order);
}

} // namespace Net
} // namespace Kivo
