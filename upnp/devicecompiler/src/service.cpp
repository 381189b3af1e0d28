#include "kivo/upnp/devicecompiler/service.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/numberparser.h"

#include <map>

namespace Kivo
{
namespace UPnP
{
namespace DeviceCompiler
{

bool DummyRestriction::isValid(const std::string&) const
{
    return true;
}

std::string DummyRestriction::toString() const
{
    return std::string();
}

bool ListRestriction::isValid(const std::string& value) const
{
    return _values.count(value) != 0;
}

std::string ListRestriction::toString() const
{
    std::string result = "[";
    for (auto it = _values.begin(); it != _values.end(); ++it)
        result += (it == _values.begin() ? "" : "|") + *it;
    return result + "]";
}

RangeRestriction::RangeRestriction() : _minimum(-2147483647 - 1), _maximum(2147483647), _step(1) {}

void RangeRestriction::setStep(Kivo::Int64 step)
{
    KIVO_ASSERT(step > 0);
    _step = step;
}

bool RangeRestriction::isValid(const std::string& value) const
{
    Kivo::Int64 number = 0;
    if (!NumberParser::tryParse64(value, number))
        return false;
    if (number < _minimum || number > _maximum)
        return false;
    return (_maximum - number) % _step == 0;
}

std::string RangeRestriction::toString() const
{
    return "[" + std::to_string(_minimum) + "-" + std::to_string(_maximum) + "]";
}

Argument::Argument() : _direction(DIR_IN) {}

Action::Action() : _optional(false) {}

void Action::setReturnValue(const Argument& arg)
{
    KIVO_ASSERT(arg.direction() == Argument::DIR_RETURN);
    _returnValue = Kivo::SharedPtr<Argument>(new Argument(arg));
}

StateVariable::StateVariable(bool sendEvents)
    : _sendEvents(sendEvents), _optional(false), _restriction(new DummyRestriction)
{
}

void StateVariable::setRestriction(const Restriction::Ptr& ptr)
{
    KIVO_ASSERT_NOT_NULL(ptr.get());
    _restriction = ptr;
}

Service::Service() : _major(1), _minor(0) {}

const StateVariable* Service::stateVariable(const std::string& name) const
{
    for (const StateVariable& variable : _stateVariables)
    {
        if (variable.name() == name)
            return &variable;
    }
    return nullptr;
}

void Service::setMajor(int major)
{
    KIVO_ASSERT(major > 0);
    _major = major;
}

void Service::setMinor(int minor)
{
    KIVO_ASSERT(minor >= 0);
    _minor = minor;
}

const std::string& mapDataType(const std::string& dataType)
{
    static const std::map<std::string, std::string> table{
        {"string", "std::string"},
        {"uri", "Kivo::URI"},
        {"ui1", "Kivo::UInt8"},
        {"i1", "Kivo::Int8"},
        {"ui2", "Kivo::UInt16"},
        {"i2", "Kivo::Int16"},
        {"ui4", "Kivo::UInt32"},
        {"i4", "Kivo::Int32"},
        {"ui8", "Kivo::UInt64"},
        {"i8", "Kivo::Int64"},
        {"int", "Kivo::Int32"},
        {"r4", "float"},
        {"float", "float"},
        {"double", "double"},
        {"r8", "double"},
        {"number", "double"},
        {"fixed", "double"},
        {"boolean", "bool"},
        {"char", "char"},
        {"date", "Kivo::DateTime"},
        {"dateTime", "Kivo::DateTime"},
        {"dateTime.tz", "Kivo::DateTime"},
        {"time", "Kivo::DateTime"},
        {"time.tz", "Kivo::DateTime"},
        {"bin.base64", "std::string"},
        {"bin.hex", "std::string"},
        {"uuid", "std::string"},
    };
    auto it = table.find(dataType);
    if (it == table.end())
        throw DataFormatException("Illegal data type: " + dataType);
    return it->second;
}

bool isPassedByReference(const std::string& cppType)
{
    return cppType == "std::string" || cppType == "Kivo::URI";
}

std::string inParameterType(const std::string& cppType)
{
    return isPassedByReference(cppType) ? "const " + cppType + "&" : cppType;
}

std::string outParameterType(const std::string& cppType)
{
    return cppType + "&";
}

} // namespace DeviceCompiler
} // namespace UPnP
} // namespace Kivo
