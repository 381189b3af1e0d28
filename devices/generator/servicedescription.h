#ifndef KIVO_DEVICES_SERVICEDESCRIPTION_H
#define KIVO_DEVICES_SERVICEDESCRIPTION_H

#include <istream>
#include <string>
#include <vector>

namespace Kivo
{
namespace Devices
{

// A UPnP data type and the C++ type that carries it in generated code.
struct ValueType
{
    std::string upnpName;
    std::string cppType;
    // Strings and URIs go by const reference, the scalars by value.
    bool byReference;

    // The type of an in-parameter and of an out-parameter.
    std::string inParameter() const;
    std::string outParameter() const;
    // The definition of a local of this type with a defined value.
    std::string localDefinition(const std::string& name) const;

    // The carrier of a UPnP data type; std::invalid_argument for unknown ones.
    static const ValueType& forUPnP(const std::string& upnpName);
};

// One argument of an action, under its name in messages.
struct Argument
{
    std::string name;
    const ValueType* pType;

    // The C++ parameter name: the wire name with a lower-case first letter.
    std::string parameterName() const;
};

// One UPnP action: its request carries the in-arguments, its reply the
// out-arguments, each list in the order of the description.
struct Action
{
    std::string name;
    std::vector<Argument> in;
    std::vector<Argument> out;

    std::string methodName() const;
    std::string replyName() const;
    // In-arguments first, then out-arguments.
    std::vector<Argument> arguments() const;
};

// One evented state variable.
struct StateVariable
{
    std::string name;
    const ValueType* pType;

    // "ConnectionStatus" gives connectionStatusChanged.
    std::string eventMember() const;
};

// Everything the generator needs of one service, read from its compact
// description (see the generator's usage text for the format).
class ServiceDescription
{
public:
    // Reads and checks a description; std::runtime_error naming the line
    // for anything it cannot take.
    static ServiceDescription read(std::istream& in, const std::string& sourceName);

    std::string sourceName;
    // Class name and type id.
    std::string name;
    // C++ namespace, "::" separated.
    std::string cppNamespace;
    std::string serviceType;
    // Method after which drovik__enableEvents is declared; empty: last.
    std::string enableEventsAfter;
    std::vector<Action> actions;
    std::vector<StateVariable> variables;

    bool hasEvents() const { return !variables.empty(); }
    // Actions in ascending byte order of their method names, as declared.
    std::vector<Action> actionsByMethod() const;
    // Actions in ascending byte order of their UPnP names, as registered.
    std::vector<Action> actionsByName() const;
    // Variables in ascending byte order of their names.
    std::vector<StateVariable> variablesByName() const;
    // The namespace as nested names.
    std::vector<std::string> namespaceParts() const;
    // The include directory of the generated headers, from the namespace
    // in lower case ("rudov/routerdevice").
    std::string includeDirectory() const;
    // Whether some argument or variable is carried by the C++ type.
    bool uses(const std::string& cppType) const;
};

std::string lowerFirst(const std::string& name);
std::string toLower(const std::string& text);

} // namespace Devices
} // namespace Kivo

#endif
