#ifndef KIVO_CPPPARSER_ENUM_H
#define KIVO_CPPPARSER_ENUM_H

#include "kivo/cppparser/symbol.h"

#include <string>
#include <vector>

namespace Kivo
{
namespace CppParser
{

class EnumValue;

// An enumeration. Its enumerators belong to the enclosing name space, where
// they are found by plain name; the enumeration only lists them.
class Enum : public Symbol
{
public:
    using Iterator = std::vector<EnumValue*>::const_iterator;

    // An empty name becomes "#AnonEnum" and a four-digit number, counting
    // the unnamed enumerations of this process from 0000.
    Enum(const std::string& name, NameSpace* pNameSpace);
    ~Enum() override;

    void addValue(EnumValue* pValue);
    Iterator begin() const { return _values.begin(); }
    Iterator end() const { return _values.end(); }

    Kind kind() const override;
    std::string toString() const override;

private:
    std::vector<EnumValue*> _values;
};

// One enumerator with its initializer text (empty when it has none).
class EnumValue : public Symbol
{
public:
    // Registers in the enumeration's enclosing name space and with the enumeration.
    EnumValue(const std::string& name, const std::string& value, Enum* pEnum);
    ~EnumValue() override;

    const std::string& value() const { return _value; }

    Kind kind() const override;
    std::string toString() const override;

private:
    std::string _value;
};

} // namespace CppParser
} // namespace Kivo

#endif
