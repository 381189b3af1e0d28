#ifndef KIVO_XML_DOMOBJECT_H
#define KIVO_XML_DOMOBJECT_H

#include "kivo/xml/xmlstring.h"

namespace Kivo
{
namespace XML
{

// Base of every object of the DOM (nodes, node lists, named node maps and
// events): a plain reference count starting at 1. The DOM belongs to one
// thread at a time, so the count is not atomic. Whoever creates an object
// holds its first reference and gives it up with release() or autoRelease().
// release() deletes the object with the last reference (delete this): the
// counting interface hands out raw pointers shared by tree, lists and
// callers, so no single owner could hold a smart pointer; the destructor is
// protected for that reason.
class DOMObject
{
public:
    DOMObject();

    void duplicate() const;
    // Deletes the object with the last reference.
    void release() const;
    // Hands the caller's reference to the release pool of the document the
    // object belongs to, so the object stays usable until that pool is
    // released. An object that belongs to no document is released at once.
    virtual void autoRelease() = 0;

    DOMObject(const DOMObject&) = delete;
    DOMObject& operator=(const DOMObject&) = delete;

protected:
    virtual ~DOMObject();

private:
    mutable int _rc;
};

} // namespace XML
} // namespace Kivo

#endif
