#include "kivo/xml/namepool.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"

#include <algorithm>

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
// are still told apart by comparing.
unsigned long slotHash(const XMLString& qname, const XMLString& namespaceURI, const XMLString& localName)
{
    const std::size_t TAIL = 8;
    const std::size_t tail = std::min(namespaceURI.size(), TAIL);
    const XMLString::size_type size = namespaceURI.size();
    UInt32 h = static_cast<UInt32>(size);
    for (const char* p = namespaceURI.data() + size - tail; p < namespaceURI.data() + size; ++p)
        h = h * 33 + static_cast<unsigned char>(*p);
    for (char c : qname)
        h = h * 33 + static_cast<unsigned char>(c);
    // Only its length: a local name differs from the qualified name's end
    // only where a caller passes names that do not match.
    return h * 33 + static_cast<UInt32>(localName.size());
}

} // namespace

NamePool::NamePool(unsigned long size) : _size(size), _rc(1)
{
    KIVO_ASSERT(size > 1);
    _pItems.reset(new Item[size]);
}

NamePool::~NamePool() = default;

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
    unsigned long n = slotHash(qname, namespaceURI, localName) % _size;
    // Linear probing; the first slot is tried twice before the pool counts
    // as full.
    for (unsigned long i = 0; i <= _size; ++i)
    {
        Item& item = _pItems[n];
        if (!item.used)
        {
            item.name.assign(qname, namespaceURI, localName);
            item.used = true;
            return item.name;
        }
        if (item.name.equals(qname, namespaceURI, localName))
            return item.name;
        n = (n + 1) % _size;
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
