/*
 * Keeps a stack of string values for each property name, so that a nested scope can push a value
 * and popping it brings the outer one back. Lookups go through top(), which sees the value pushed
 * last and treats an emptied stack like a name never pushed.
 */
#include "kivo/drovik/serializerbase.h"

#include "kivo/exception.h"

namespace Kivo
{
namespace Drovik
{

const std::string SerializerBase::PROP_NAMESPACE("namespace");
const std::string SerializerBase::PROP_HEADER("header");
const std::string SerializerBase::PROP_ACTION("action");
const std::string SerializerBase::PROP_FAULT("fault");
const std::string SerializerBase::PROP_REPLY("reply");
const std::string SerializerBase::PROP_REQUEST("request");
const std::string SerializerBase::PROP_VERSION("version");
const std::string SerializerBase::RETURN_PARAM("return");

SerializerBase::SerializerBase() = default;

SerializerBase::~SerializerBase() = default;

void SerializerBase::pushProperty(const std::string& name, const std::string& value)
{
    _properties[name].push_back(value);
}

void SerializerBase::popProperty(const std::string& name)
{
    auto it = _properties.find(name);
    // Popping the last value leaves an empty stack under the name, so finding the name does not
    // yet mean there is a value.
    if (it == _properties.end() || it->second.empty())
        throw IllegalStateException("No property value to pop", name);
    it->second.pop_back();
}

const std::string* SerializerBase::top(const std::string& name) const
{
    auto it = _properties.find(name);
    if (it == _properties.end() || it->second.empty())
        return nullptr;
    // Points into the stack itself, so the result must not be kept across a push, a pop or a
    // reset.
    return &it->second.back();
}

const std::string& SerializerBase::getProperty(const std::string& name) const
{
    const std::string* pValue = top(name);
    if (!pValue)
        throw NotFoundException("Serializer property", name);
    return *pValue;
}

const std::string& SerializerBase::getProperty(const std::string& name, const std::string& defaultValue) const
{
    const std::string* pValue = top(name);
    // Without a value the caller's own argument comes back by reference, so a temporary default
    // must not be used beyond the calling expression.
    return pValue ? *pValue : defaultValue;
}

bool SerializerBase::hasProperty(const std::string& name) const
{
    return top(name) != nullptr;
}

void SerializerBase::reset()
{
    // Cleared first, so resetImpl() starts with no properties.
    clearProperties();
    resetImpl();
}

void SerializerBase::clearProperties()
{
    // Reset before every message: most carry no properties at all.
    if (!_properties.empty())
        _properties.clear();
}

} // namespace Drovik
} // namespace Kivo
