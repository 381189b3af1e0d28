#ifndef KIVO_XML_AUTORELEASEPOOL_H
#define KIVO_XML_AUTORELEASEPOOL_H

#include <list>

namespace Kivo
{
namespace XML
{

class DOMObject;

// The deferred releases of a document: each entry is one reference that is
// given up when the pool is released (or destroyed), in insertion order. An
// object added twice is released twice.
class AutoReleasePool
{
public:
    AutoReleasePool();
    ~AutoReleasePool();

    // Takes over one reference of the object without touching its count.
    void add(DOMObject* pObject);
    // Releases every entry once and empties the pool; entries added while
    // this runs are released too.
    void release();

    AutoReleasePool(const AutoReleasePool&) = delete;
    AutoReleasePool& operator=(const AutoReleasePool&) = delete;

private:
    std::list<DOMObject*> _objects;
};

} // namespace XML
} // namespace Kivo

#endif
