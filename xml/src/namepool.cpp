#include "kivo/xml/namepool.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"

namespace Kivo
{
namespace XML
{

NamePool::NamePool(unsigned long size) : _pItems(nullptr), _size(size), _rc(1)
{
    KIVO_ASSERT(size > 1);
    _pItems = new Item[size];
}

NamePool::~NamePool()
{
    delete[] _pItems;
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
    unsigned long n = hash(qname, namespaceURI, localName) % _size;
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
    UInt32 h = 0;
    for (const XMLString* pPart : {&qname, &namespaceURI, &localName})
    {
        for (char c : *pPart)
            h = h * 33 + static_cast<UInt32>(static_cast<Int32>(static_cast<signed char>(c)));
    }
    return h;
}

} // namespace XML
} // namespace Kivo
