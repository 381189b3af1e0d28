#ifndef KIVO_XML_NAMEPOOL_H
#define KIVO_XML_NAMEPOOL_H

#include "kivo/xml/name.h"

#include <memory>
#include <new>

namespace Kivo
{
namespace XML
{

// Interns the names of a document's elements and attributes: each distinct
// (qualified name, namespace URI, local name) is stored once, at an address
// that stays fixed for the pool's life. The pool has a fixed number of
// slots; when they are used up, a new name raises PoolOverflowException.
// Reference counted by its users (documents, parsers, builders): release()
// deletes the pool with the last reference (delete this), which is why the
// destructor is protected and the pool is never owned by a smart pointer.
class NamePool
{
public:
    // size must be above 1.
    explicit NamePool(unsigned long size = 251);

    const Name& insert(const XMLString& qname, const XMLString& namespaceURI, const XMLString& localName);
    const Name& insert(const Name& name);

    void duplicate();
    void release();

    NamePool(const NamePool&) = delete;
    NamePool& operator=(const NamePool&) = delete;

protected:
    ~NamePool();

    // h = h * 33 + c over the bytes of the three parts, each byte taken as
    // a signed char; the first slot tried is hash % size.
    static unsigned long hash(const XMLString& qname, const XMLString& namespaceURI,
                              const XMLString& localName);

private:
    // Room for a name; a name is made in it only when the slot is taken, so
    // that a pool of a small document costs little more than its names.
    struct Item
    {
        alignas(Name) unsigned char storage[sizeof(Name)];
        bool used = false;
    };

    Name& nameAt(unsigned long n) { return *std::launder(reinterpret_cast<Name*>(_pItems[n].storage)); }

    std::unique_ptr<Item[]> _pItems;
    unsigned long _size;
    int _rc;
};

} // namespace XML
} // namespace Kivo

#endif
