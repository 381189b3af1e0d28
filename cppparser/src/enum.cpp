/*
 * Models an enumeration as a symbol with a list of its values, which add themselves through
 * addValue() as they are constructed. An enumeration without a name gets a generated one, numbered
 * from a counter that all enumerations share.
 */
#include "kivo/cppparser/enum.h"

#include "kivo/bugcheck.h"
#include "kivo/cppparser/enumvalue.h"
#include "kivo/numberformatter.h"

#include <atomic>

namespace Kivo
{
namespace CppParser
{

namespace
{

std::atomic<int> nextAnonymousEnum{0};

std::string enumName(const std::string& name)
{
    if (!name.empty())
        return name;
    // No identifier can contain '#', so a generated name cannot equal a declared one. The
    // counter's old value is used, so numbering starts at 0.
    std::string result("#AnonEnum");
    NumberFormatter::appendZeroPadded(result, nextAnonymousEnum++, 4);
    return result;
}

} // namespace

Enum::Enum(const std::string& name, NameSpace* pNameSpace) : Symbol(enumName(name), pNameSpace) {}

Enum::~Enum() = default;

void Enum::addValue(EnumValue* pValue)
{
    KIVO_ASSERT_NOT_NULL(pValue);
    _values.push_back(pValue);
}

Symbol::Kind Enum::kind() const
{
    return KIND_ENUM;
}

std::string Enum::toString() const
{
    std::string result("enum ");
    result += name();
    result += "\n{\n";
    for (const EnumValue* pValue : _values)
    {
        result += '\t';
        result += pValue->toString();
        result += '\n';
    }
    result += "};";
    return result;
}

} // namespace CppParser
} // namespace Kivo
