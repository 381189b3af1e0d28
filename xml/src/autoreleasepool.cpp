#include "kivo/xml/autoreleasepool.h"

#include "kivo/xml/domobject.h"

namespace Kivo
{
namespace XML
{

AutoReleasePool::AutoReleasePool() {}

AutoReleasePool::~AutoReleasePool()
{
    release();
}

void AutoReleasePool::add(DOMObject* pObject)
{
    if (pObject)
        _objects.push_back(pObject);
}

void AutoReleasePool::release()
{
    // Each entry leaves the list before it is released, so a destructor that
    // adds to the pool cannot disturb the walk.
    while (!_objects.empty())
    {
        DOMObject* pObject = _objects.front();
        _objects.pop_front();
        pObject->release();
    }
}

} // namespace XML
} // namespace Kivo
