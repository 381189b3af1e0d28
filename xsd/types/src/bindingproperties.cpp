/*
 * A table of string settings looked up by key. The two forms of get() differ in how they treat a
 * missing key: one throws NotFoundException, the other returns the given default.
 */
#include "kivo/xsd/types/bindingproperties.h"

#include "kivo/exception.h"

namespace Kivo {
namespace XSD {
namespace Types {

BindingProperties::BindingProperties() {}

BindingProperties::BindingProperties(const BindingProperties& other) : _entries(other._entries) {}

BindingProperties& BindingProperties::operator=(const BindingProperties& other)
{
    _entries = other._entries;
    return *this;
}

BindingProperties::~BindingProperties() {}

void BindingProperties::set(const std::string& key, const std::string& value)
{
    // A key set again keeps only the newest value.
    _entries[key] = value;
}

bool BindingProperties::has(const std::string& key) const
{
    return _entries.find(key) != _entries.end();
}

const std::string& BindingProperties::get(const std::string& key) const
{
    auto it = _entries.find(key);
    if (it == _entries.end())
        throw Kivo::NotFoundException(key);
    return it->second;
}

const std::string& BindingProperties::get(const std::string& key, const std::string& defaultValue) const
{
    auto it = _entries.find(key);
    // For a missing key this is a reference to the caller's own defaultValue, so it must not be
    // kept longer than that argument lives.
    return it == _entries.end() ? defaultValue : it->second;
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
