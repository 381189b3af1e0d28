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

// What places a name in the pool: the hash of the qualified name, and of the
// namespace URI only its length and last bytes. URIs are long and shared by
// many names, so hashing all of them costs much and separates little; the
// local name is mostly the end of the qualified name. Names that collide
// are still told apart by comparing. Eight bytes are taken at a time.
unsigned long slotHash(const XMLString& qname, const XMLString& namespaceURI, const XMLString& localName)
{
    const std::uint64_t MULTIPLIER = 0x9E3779B97F4A7C15ULL;
    auto word = [](const char* p, std::size_t n)
    {
        std::uint64_t w = 0;
        if (n >= 8)
            std::memcpy(&w, p, 8);
        else
        {
            for (std::size_t i = 0; i < n; ++i)
                w |= std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
        }
        return w;
    };
    std::uint64_t h = (namespaceURI.size() * 31 + localName.size()) * MULTIPLIER;
    const std::size_t uriTail = std::min<std::size_t>(namespaceURI.size(), 8);
    h = (h ^ word(namespaceURI.data() + namespaceURI.size() - uriTail, uriTail)) * MULTIPLIER;
    const char* p = qname.data();
    std::size_t n = qname.size();
    for (; n >= 8; p += 8, n -= 8)
        h = (h ^ word(p, 8)) * MULTIPLIER;
    h = (h ^ word(p, n) ^ qname.size()) * MULTIPLIER;
    return static_cast<unsigned long>(h >> 32);
}

// Name::equals, with the cheap tests first: all three sizes, then the short
// names, then the URI.
bool sameName(const Name& name, const XMLString& qname, const XMLString& namespaceURI,
              const XMLString& localName)
{
    return name.qname().size() == qname.size() && name.localName().size() == localName.size() &&
           name.namespaceURI().size() == namespaceURI.size() &&
           sameShortText(name.qname().data(), qname.data(), qname.size()) &&
           sameShortText(name.localName().data(), localName.data(), localName.size()) &&
           sameShortText(name.namespaceURI().data(), namespaceURI.data(), namespaceURI.size());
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
        if (sameName(name, qname, namespaceURI, localName))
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
