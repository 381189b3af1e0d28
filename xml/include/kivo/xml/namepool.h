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
    // One block: room for a name per slot, made in it only when the slot is
    // taken, then a flag per slot telling which are taken. Making and
    // destroying the pool of a small document touches the flags and its
    // names, not every slot, and the block of a pool destroyed is kept for
    // the next pool of its size made on the thread.
    unsigned char* slot(unsigned long n) { return _pBlock.get() + n * sizeof(Name); }
    Name& nameAt(unsigned long n) { return *std::launder(reinterpret_cast<Name*>(slot(n))); }
    bool* used() { return reinterpret_cast<bool*>(_pBlock.get() + _size * sizeof(Name)); }

    std::unique_ptr<unsigned char[]> _pBlock;
    unsigned long _size;
    int _rc;
};

} // namespace XML
} // namespace Kivo

#endif
