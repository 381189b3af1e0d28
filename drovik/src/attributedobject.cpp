/*
 * Keeps named string attributes for an object in a map that may be used from several threads: each
 * access takes _mutex for its whole lookup or store, and setting an existing name replaces its
 * value.
 */
#include "kivo/drovik/attributedobject.h"

#include "kivo/exception.h"

namespace Kivo
{
namespace Drovik
{

AttributedObject::AttributedObject() = default;

AttributedObject::~AttributedObject() = default;

void AttributedObject::setAttribute(const std::string& name, const std::string& value)
{
    FastMutex::ScopedLock lock(_mutex);
    _attributes[name] = value;
}

const std::string& AttributedObject::getAttribute(const std::string& name) const
{
    FastMutex::ScopedLock lock(_mutex);
    auto it = _attributes.find(name);
    if (it == _attributes.end())
        throw NotFoundException(name);
    return it->second;
}

// Returns defaultValue itself by reference when the name is absent, so the caller's string must
// outlive the use of the result. Nothing is stored in the map for a missing name.
const std::string& AttributedObject::getAttribute(const std::string& name,
                                                  const std::string& defaultValue) const
{
    FastMutex::ScopedLock lock(_mutex);
    auto it = _attributes.find(name);
    return it == _attributes.end() ? defaultValue : it->second;
}

bool AttributedObject::hasAttribute(const std::string& name) const
{
    FastMutex::ScopedLock lock(_mutex);
    return _attributes.find(name) != _attributes.end();
}

} // namespace Drovik
} // namespace Kivo
