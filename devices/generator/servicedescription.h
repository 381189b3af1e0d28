#ifndef KIVO_DEVICES_SERVICEDESCRIPTION_H
#define KIVO_DEVICES_SERVICEDESCRIPTION_H

#include <string>
#include <vector>

namespace Kivo
{
namespace UPnP
{
namespace DeviceCompiler
{
class Service;
} // namespace DeviceCompiler
} // namespace UPnP

namespace Devices
{

// A UPnP data type and the C++ type that carries it in generated code.
struct ValueType
{
    std::string upnpName;
    std::string cppType;

    // The type of an in-parameter and of an out-parameter, as the device
    // compiler's interfaces take them: strings and URIs by const reference,
    // the scalars by value.
    std::string inParameter() const;
    std::string outParameter() const;
    // The definition of a local of this type with a defined value.
    std::string localDefinition(const std::string& name) const;

    // The carrier of a UPnP data type; std::invalid_argument for unknown ones.
    static const ValueType& forUPnP(const std::string& upnpName);
    // The carrier of a C++ type as the description reader maps a data type
    // to it; std::invalid_argument for types the libraries cannot carry.
    static const ValueType& forCppType(const std::string& cppType);
};

// One argument of an action, under its name in messages.
struct Argument
{
    std::string name;
    const ValueType* pType;
    // The C++ parameter name: the wire name with a lower-case first letter;
    // a name an earlier argument of the action already has gets "_2", "_3"...
    std::string parameter;

    std::string parameterName() const { return parameter; }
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

// Everything the generator needs of one service, taken from its UPnP
// service description document as the device compiler reads it.
class ServiceDescription
{
public:
    // Reads the document at path; the file name without extension is the
    // class name and type id, and its trailing digits the version of the
    // service type "urn:<typeDomain>:service:<name>:<version>" (1 without
    // digits). std::runtime_error naming the file for anything it cannot take.
    static ServiceDescription load(const std::string& path, const std::string& cppNamespace,
                                   const std::string& typeDomain = "schemas-upnp-org");
    // Checks a read description and takes what the generator needs of it.
    static ServiceDescription fromService(const UPnP::DeviceCompiler::Service& service,
                                          const std::string& sourceName, const std::string& name,
                                          const std::string& cppNamespace, const std::string& serviceType);

    std::string sourceName;
    // Class name and type id.
    std::string name;
    // C++ namespace, "::" separated.
    std::string cppNamespace;
    std::string serviceType;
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
