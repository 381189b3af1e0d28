#ifndef KIVO_UPNP_DEVICECOMPILER_SERVICE_H
#define KIVO_UPNP_DEVICECOMPILER_SERVICE_H

#include "kivo/autoptr.h"
#include "kivo/refcountedobject.h"
#include "kivo/sharedptr.h"

#include <set>
#include <string>
#include <vector>

namespace Kivo
{
namespace UPnP
{
namespace DeviceCompiler
{

// The value restriction of a state variable.
class Restriction : public Kivo::RefCountedObject
{
public:
    using Ptr = Kivo::AutoPtr<Restriction>;

    virtual bool isValid(const std::string& value) const = 0;
    virtual std::string toString() const = 0;

protected:
    ~Restriction() override = default;
};

// No restriction: every value is valid.
class DummyRestriction : public Restriction
{
public:
    bool isValid(const std::string& value) const override;
    std::string toString() const override;
};

// The allowed values, compared exactly.
class ListRestriction : public Restriction
{
public:
    using Values = std::set<std::string>;

    Values& values() { return _values; }
    const Values& values() const { return _values; }

    bool isValid(const std::string& value) const override;
    // "[a|b]"
    std::string toString() const override;

private:
    Values _values;
};

// Integers from minimum to maximum, in steps counted down from the maximum.
class RangeRestriction : public Restriction
{
public:
    RangeRestriction();

    // 64 bits wide: a ui4 range reaches 4294967295.
    void setMinimum(Kivo::Int64 minimum) { _minimum = minimum; }
    void setMaximum(Kivo::Int64 maximum) { _maximum = maximum; }
    // The step must be at least 1.
    void setStep(Kivo::Int64 step);
    Kivo::Int64 minimum() const { return _minimum; }
    Kivo::Int64 maximum() const { return _maximum; }
    Kivo::Int64 step() const { return _step; }

    bool isValid(const std::string& value) const override;
    // "[min-max]"
    std::string toString() const override;

private:
    Kivo::Int64 _minimum;
    Kivo::Int64 _maximum;
    Kivo::Int64 _step;
};

class Argument
{
public:
    enum Direction
    {
        DIR_IN = 0,
        DIR_OUT = 1,
        DIR_RETURN = 2
    };

    Argument();

    const std::string& name() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    const std::string& relatedStateVariable() const { return _relatedStateVariable; }
    void setRelatedStateVariable(const std::string& name) { _relatedStateVariable = name; }
    Direction direction() const { return _direction; }
    void setDirection(Direction direction) { _direction = direction; }

private:
    std::string _name;
    std::string _relatedStateVariable;
    Direction _direction;
};

class Action
{
public:
    using Arguments = std::vector<Argument>;

    Action();

    const std::string& name() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    bool isOptional() const { return _optional; }
    void setOptional(bool optional) { _optional = optional; }
    Arguments& arguments() { return _arguments; }
    const Arguments& arguments() const { return _arguments; }
    bool hasReturnValue() const { return !_returnValue.isNull(); }
    // Only when hasReturnValue().
    const Argument& returnValue() const { return *_returnValue; }
    // The argument must have the return direction; copies of the action
    // share the stored argument.
    void setReturnValue(const Argument& arg);

private:
    bool _optional;
    std::string _name;
    Kivo::SharedPtr<Argument> _returnValue;
    Arguments _arguments;
};

class StateVariable
{
public:
    explicit StateVariable(bool sendEvents);

    const std::string& name() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    // The C++ type name, already mapped from the description's data type.
    const std::string& type() const { return _type; }
    void setType(const std::string& type) { _type = type; }
    const std::string& defaultValue() const { return _defaultValue; }
    void setDefaultValue(const std::string& value) { _defaultValue = value; }
    bool sendEvents() const { return _sendEvents; }
    void setSendEvents(bool sendEvents) { _sendEvents = sendEvents; }
    bool isOptional() const { return _optional; }
    void setOptional(bool optional) { _optional = optional; }
    const Restriction::Ptr& restriction() const { return _restriction; }
    // Never null.
    void setRestriction(const Restriction::Ptr& ptr);

private:
    bool _sendEvents;
    bool _optional;
    std::string _name;
    std::string _type;
    std::string _defaultValue;
    Restriction::Ptr _restriction;
};

class Service
{
public:
    using Actions = std::vector<Action>;
    using StateVariables = std::vector<StateVariable>;

    Service();

    Actions& actions() { return _actions; }
    const Actions& actions() const { return _actions; }
    StateVariables& stateVariables() { return _stateVariables; }
    const StateVariables& stateVariables() const { return _stateVariables; }
    // The first state variable of the name, as an argument relates to it;
    // null when there is none.
    const StateVariable* stateVariable(const std::string& name) const;
    int major() const { return _major; }
    int minor() const { return _minor; }
    // At least 1.
    void setMajor(int major);
    // At least 0.
    void setMinor(int minor);

private:
    Actions _actions;
    StateVariables _stateVariables;
    int _major;
    int _minor;
};

// The C++ type of a description's data type name (exact, case-sensitive);
// DataFormatException "Illegal data type: <name>" for an unknown name.
const std::string& mapDataType(const std::string& dataType);

// How the generated classes take a value of a C++ type the data types map
// to: strings and URIs by const reference, every other type by value, and
// an out-argument by reference.
bool isPassedByReference(const std::string& cppType);
// "const std::string&", "Kivo::UInt32".
std::string inParameterType(const std::string& cppType);
// "Kivo::UInt32&".
std::string outParameterType(const std::string& cppType);

} // namespace DeviceCompiler
} // namespace UPnP
} // namespace Kivo

#endif
