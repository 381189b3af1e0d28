/*
 * Models one enumerator, which registers itself with its enumeration and lives as a symbol in the
 * scope around it.
 */
#include "kivo/cppparser/enumvalue.h"

#include "kivo/bugcheck.h"

namespace Kivo
{
namespace CppParser
{

namespace
{

NameSpace* enclosingNameSpace(const Enum* pEnum)
{
    // Checked here because the base class is initialised before the constructor body could test
    // the pointer.
    KIVO_ASSERT_NOT_NULL(pEnum);
    return pEnum->nameSpace();
}

} // namespace

EnumValue::EnumValue(const std::string& name, const std::string& value, Enum* pEnum)
    : Symbol(name, enclosingNameSpace(pEnum)), _value(value)
{
    pEnum->addValue(this);
}

EnumValue::~EnumValue() = default;

Symbol::Kind EnumValue::kind() const
{
    return KIND_ENUM_VALUE;
}

std::string EnumValue::toString() const
{
    // Without an initialiser the name stands alone.
    if (_value.empty())
        return name();
    return name() + " = " + _value;
}

} // namespace CppParser
} // namespace Kivo
