#include "kivo/xml/namepool.h"

#include "spareblock.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/xml/shorttext.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace Kivo
{
namespace XML
{

namespace
{

// Up to eight of the first bytes of a string, the rest of the word zero.
// The word is loaded whole: a string's characters lie in at least 16 bytes
// of its own (inside the object while short, a block of more than 15 once
// longer), so the load stays in them; the bytes past the string are masked.
inline std::uint64_t headWord(const XMLString& text)
{
    std::uint64_t w;
    std::memcpy(&w, text.data(), 8);
    const std::size_t n = text.size();
    return n >= 8 ? w : w & ((std::uint64_t(1) << (8 * n)) - 1);
}

inline std::uint64_t wordAt(const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// What places a name in the pool: the hash of the qualified name, and of the
// namespace URI only its length and last bytes. URIs are long and shared by
// many names, so hashing all of them costs much and separates little; the
// local name is mostly the end of the qualified name. Eight bytes are taken
// at a time, the last eight of a longer text in one word that may overlap
// the one before.
unsigned long slotHash(const XMLString& qname, const XMLString& namespaceURI, const XMLString& localName)
{
    const std::uint64_t MULTIPLIER = 0x9E3779B97F4A7C15ULL;
    const std::size_t u = namespaceURI.size();
    std::uint64_t h = (u * 31 + localName.size()) * MULTIPLIER;
    h = (h ^ (u >= 8 ? wordAt(namespaceURI.data() + u - 8) : headWord(namespaceURI))) * MULTIPLIER;
    const std::size_t n = qname.size();
    if (n <= 8)
        return static_cast<unsigned long>(((h ^ headWord(qname) ^ n) * MULTIPLIER) >> 32);
    const char* p = qname.data();
    for (std::size_t i = 0; i + 8 < n; i += 8)
        h = (h ^ wordAt(p + i)) * MULTIPLIER;
    h = (h ^ wordAt(p + n - 8) ^ n) * MULTIPLIER;
    return static_cast<unsigned long>(h >> 32);
}

// The block of the last pool destroyed on the thread, all of its flags
// clear.
using SparePoolBlock = SpareBlock<NamePool>;

// Blocks of larger pools are not kept, so that a spare does not hold the
// room of a pool made for a large document (about 100 KB).
const unsigned long MAX_SPARE_SLOTS = 1024;

static_assert(alignof(Name) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "a block's slots are aligned for names");

} // namespace

NamePool::NamePool(unsigned long size) : _size(size), _rc(1)
{
    KIVO_ASSERT(size > 1);
    // A size whose block cannot be counted fails as an array of names of
    // that size would.
    if (size > std::numeric_limits<std::size_t>::max() / (sizeof(Name) + 1))
        throw std::bad_array_new_length();
    const std::size_t bytes = size * sizeof(Name) + size;
    _pBlock.reset(SparePoolBlock::take(bytes));
    if (!_pBlock)
    {
        _pBlock.reset(new unsigned char[bytes]);
        std::memset(used(), 0, size);
    }
}

NamePool::~NamePool()
{
    // The flags are looked at eight at a time, and only the taken ones one
    // by one: a small document takes few of the slots.
    bool* pUsed = used();
    for (unsigned long base = 0; base < _size; base += 8)
    {
        std::uint64_t flags = 0;
        if (_size - base >= 8)
            std::memcpy(&flags, pUsed + base, 8);
        else
            std::memcpy(&flags, pUsed + base, _size - base);
        for (; flags != 0; flags &= flags - 1)
        {
            const unsigned long n = base + unsigned(__builtin_ctzll(flags)) / 8;
            nameAt(n).~Name();
            pUsed[n] = false;
        }
    }
    if (_size <= MAX_SPARE_SLOTS)
        SparePoolBlock::keep(_pBlock.release(), _size * sizeof(Name) + _size);
}

void NamePool::duplicate()
{
    ++_rc;
}

void NamePool::release()
{
    if (--_rc == 0)
        delete this;
}

const Name& NamePool::insert(const Name& name)
{
    return insert(name.qname(), name.namespaceURI(), name.localName());
}

const Name& NamePool::insert(const XMLString& qname, const XMLString& namespaceURI,
                             const XMLString& localName)
{
    // The hash's 32 bits scaled to the slots: a multiplication where a
    // division would wait some 40 cycles.
    unsigned long n = static_cast<unsigned long>(
        (std::uint64_t(slotHash(qname, namespaceURI, localName)) * std::uint64_t(_size)) >> 32);
    // Linear probing; the first slot is tried twice before the pool counts
    // as full.
    for (unsigned long i = 0; i <= _size; ++i)
    {
        bool& slotUsed = used()[n];
        if (!slotUsed)
        {
            Name* pName = new (slot(n)) Name(qname, namespaceURI, localName);
            slotUsed = true;
            return *pName;
        }
        const Name& name = nameAt(n);
        if (name.equals(qname, namespaceURI, localName))
            return name;
        if (++n == _size)
            n = 0;
    }
    throw PoolOverflowException("XML name pool");
}

unsigned long NamePool::hash(const XMLString& qname, const XMLString& namespaceURI,
                             const XMLString& localName)
{
    // h = h * 33 + c over the three strings, each byte taken as a signed
    // char, so the slot a name lands in is the same on every platform.
    // Four bytes at a time the same sum is h * 33^4 + c0 * 33^3 + c1 * 33^2
    // + c2 * 33 + c3 (modulo 2^32), whose products do not wait on each other.
    auto value = [](char c) { return static_cast<UInt32>(static_cast<Int32>(static_cast<signed char>(c))); };
    UInt32 h = 0;
    for (const XMLString* pPart : {&qname, &namespaceURI, &localName})
    {
        const char* p = pPart->data();
        const char* end = p + pPart->size();
        for (; end - p >= 4; p += 4)
            h = h * (33u * 33u * 33u * 33u) + value(p[0]) * (33u * 33u * 33u) + value(p[1]) * (33u * 33u) +
                value(p[2]) * 33u + value(p[3]);
        for (; p < end; ++p)
            h = h * 33 + value(*p);
    }
    return h;
}

} // namespace XML
} // namespace Kivo
