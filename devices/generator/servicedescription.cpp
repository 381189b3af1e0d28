/*
 * Turns a UPnP service description into the checked names and types that generated C++ code is
 * built from. ServiceDescription::load derives the class name and service type from the path, has
 * the device compiler's reader parse the document and hands the result to fromService, which
 * checks the names and fills the action and variable lists. Arguments and state variables point
 * into one static type table, so copies of them share its entries. Each failed check ends in a
 * std::runtime_error that starts with the source name. The sorted views and name helpers at the
 * end work on copies and leave the description's own order alone.
 */
#include "servicedescription.h"

#include "kivo/codegeneration/identifiers.h"
#include "kivo/exception.h"
#include "kivo/upnp/devicecompiler/service.h"
#include "kivo/upnp/devicecompiler/servicecontenthandler.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace Kivo
{
namespace Devices
{

namespace
{

// The one table behind forCppType and forUPnP. Both hand out references into it and
// ServiceDescription keeps pointers to its entries, so it has to be static and must not change
// after its first use.
const std::vector<ValueType>& valueTypes()
{
    // The order matters where a C++ type occurs twice: forCppType takes the first match, so
    // "Kivo::Int32" gives "i4" and not "int", and "double" gives "r8" and not "number". A new
    // alias belongs after the entry it doubles.
    static const std::vector<ValueType> types = {
        {"string", "std::string"}, {"uri", "Kivo::URI"},    {"boolean", "bool"},  {"ui1", "Kivo::UInt8"},
        {"ui2", "Kivo::UInt16"},   {"ui4", "Kivo::UInt32"}, {"i1", "Kivo::Int8"}, {"i2", "Kivo::Int16"},
        {"i4", "Kivo::Int32"},     {"int", "Kivo::Int32"},  {"r4", "float"},      {"float", "float"},
        {"r8", "double"},          {"number", "double"},    {"char", "char"},
    };
    return types;
}

// Accepts a letter or underscore followed by letters, digits and underscores; empty text fails.
// "X_Mode2" passes, "2Mode" and "X-Mode" do not. Keywords pass here and are caught by isReserved,
// cppName or the method name check.
bool isIdentifier(const std::string& text)
{
    // The cast to unsigned char is needed because std::isalpha is undefined for negative values,
    // which a plain char can hold for bytes above 127.
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_'))
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Words a parameter name must not be: C++'s own and the names of the
// generated method handlers' parameters.
bool isReserved(const std::string& name)
{
    static const std::set<std::string> parameters = {"transport", "deserializer", "serializer",
                                                     "pRemoteObject"};
    return CodeGeneration::isReservedWord(name) || parameters.count(name) != 0;
}

// Being [[noreturn]], it lets callers such as the typeOf lambda end a branch with fail and still
// satisfy the compiler without a return value.
[[noreturn]] void fail(const std::string& sourceName, const std::string& message)
{
    throw std::runtime_error(sourceName + ": " + message);
}

// Gives the word back unchanged, so that the check can stand inside an initializer: fromService
// builds its records this way and none comes into being with a malformed name. The text in what
// only goes into the message.
std::string identifier(const std::string& sourceName, const std::string& word, const char* what)
{
    if (!isIdentifier(word))
        fail(sourceName, std::string("bad ") + what + " '" + word + "'");
    return word;
}

// A word the generated code uses as it is, as a class or namespace name.
std::string cppName(const std::string& sourceName, const std::string& word, const char* what)
{
    if (CodeGeneration::isReservedWord(identifier(sourceName, word, what)))
        fail(sourceName, std::string("bad ") + what + " '" + word + "', a C++ keyword");
    return word;
}

// Takes the vector by value and so sorts a copy. For std::string keys the comparison goes by byte,
// which puts upper-case ASCII letters before lower-case ones; items with equal keys keep their
// order.
template <class T, class Key> std::vector<T> sortedBy(std::vector<T> items, Key key)
{
    std::stable_sort(items.begin(), items.end(), [&key](const T& a, const T& b) { return key(a) < key(b); });
    return items;
}

} // namespace

// Changes the first character only, so a leading acronym keeps the rest of its capitals:
// "WANAccessType" becomes "wANAccessType". Empty text stays empty.
std::string lowerFirst(const std::string& name)
{
    std::string result(name);
    if (!result.empty())
        result[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(result[0])));
    return result;
}

std::string toLower(const std::string& text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return result;
}

std::string ValueType::inParameter() const
{
    return UPnP::DeviceCompiler::inParameterType(cppType);
}

std::string ValueType::outParameter() const
{
    return UPnP::DeviceCompiler::outParameterType(cppType);
}

// Scalars get "{}" because a plain local of such a type would start with an indeterminate value;
// for types passed by reference the default constructor provides the value. A bool named enabled
// gives "bool enabled{};", a string named id gives "std::string id;".
std::string ValueType::localDefinition(const std::string& name) const
{
    return cppType + " " + name + (UPnP::DeviceCompiler::isPassedByReference(cppType) ? ";" : "{};");
}

const ValueType& ValueType::forCppType(const std::string& cppType)
{
    // The first entry of a C++ type is the UPnP name it stands for.
    for (const auto& type : valueTypes())
    {
        if (type.cppType == cppType)
            return type;
    }
    throw std::invalid_argument(cppType);
}

const ValueType& ValueType::forUPnP(const std::string& upnpName)
{
    for (const auto& type : valueTypes())
    {
        if (type.upnpName == upnpName)
            return type;
    }
    throw std::invalid_argument(upnpName);
}

std::string Action::methodName() const
{
    return lowerFirst(name);
}

std::string Action::replyName() const
{
    return name + "Response";
}

std::vector<Argument> Action::arguments() const
{
    std::vector<Argument> all(in);
    all.insert(all.end(), out.begin(), out.end());
    return all;
}

std::string StateVariable::eventMember() const
{
    return lowerFirst(name) + "Changed";
}

// Only the document's content comes from the parser; the name and version come from the path
// alone. "dir/ContentDirectory1.xml" gives the name "ContentDirectory1", the version "1" and the
// type "urn:schemas-upnp-org:service:ContentDirectory:1" with the default domain.
ServiceDescription ServiceDescription::load(const std::string& path, const std::string& cppNamespace,
                                            const std::string& typeDomain)
{
    // Without a slash find_last_of returns npos, and npos + 1 wraps to 0, so the whole path is
    // taken as the file name.
    std::string name = path.substr(path.find_last_of('/') + 1);
    // Cuts at the first dot, not the last: "Dimming1.old.xml" also gives "Dimming1".
    name = name.substr(0, name.find('.'));
    // Walks back over the trailing digits, leaving digits as the length of the name without them.
    // For "ContentDirectory1" it stops at 16, and the version is what follows.
    std::string::size_type digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
        --digits;
    const std::string version = digits < name.size() ? name.substr(digits) : "1";
    const std::string type = "urn:" + typeDomain + ":service:" + name.substr(0, digits) + ":" + version;
    UPnP::DeviceCompiler::Service service;
    try
    {
        service = UPnP::DeviceCompiler::ServiceContentHandler::parseFile(path);
    }
    catch (const Kivo::Exception& exc)
    {
        // Puts the parser's failure into the same form as the checks' own errors, so that callers
        // get a std::runtime_error naming the file.
        fail(path, exc.displayText());
    }
    return fromService(service, path, name, cppNamespace, type);
}

ServiceDescription ServiceDescription::fromService(const UPnP::DeviceCompiler::Service& description,
                                                   const std::string& sourceName, const std::string& name,
                                                   const std::string& cppNamespace,
                                                   const std::string& serviceType)
{
    ServiceDescription service;
    service.sourceName = sourceName;
    service.name = cppName(sourceName, name, "service name");
    service.cppNamespace = cppNamespace;
    // Called for its check alone. An empty namespace, or one with a leading or trailing "::",
    // yields an empty part and is rejected here.
    for (const auto& part : service.namespaceParts())
        cppName(sourceName, part, "namespace");
    service.serviceType = serviceType;

    // Finds the table entry for a state variable by name. Arguments have no type of their own, so
    // they go through this as well, also when their related variable sends no events.
    const auto typeOf = [&](const std::string& variableName) -> const ValueType*
    {
        const UPnP::DeviceCompiler::StateVariable* pVariable = description.stateVariable(variableName);
        if (!pVariable)
            fail(sourceName, "no state variable '" + variableName + "'");
        try
        {
            // The address stays valid after the call because the reference leads into the static
            // table.
            return &ValueType::forCppType(pVariable->type());
        }
        catch (const std::invalid_argument&)
        {
            fail(sourceName, "state variable '" + variableName +
                                 "' has a data type the libraries cannot carry (" + pVariable->type() + ")");
        }
    };
    for (const auto& variable : description.stateVariables())
    {
        if (!variable.sendEvents())
            continue;
        StateVariable evented{identifier(sourceName, variable.name(), "state variable"),
                              typeOf(variable.name())};
        // Compares the generated members rather than the names, since "Status" and "status" both
        // give statusChanged and would declare the same member twice.
        for (const auto& known : service.variables)
        {
            if (known.eventMember() == evented.eventMember())
                fail(sourceName, "state variable '" + evented.name + "' twice");
        }
        service.variables.push_back(evented);
    }
    for (const auto& described : description.actions())
    {
        Action action{identifier(sourceName, described.name(), "action name"), {}, {}};
        // The test is on the method name because lowering the first letter can create a keyword:
        // "Delete" is a usable name but gives "delete".
        if (CodeGeneration::isReservedWord(action.methodName()))
            fail(sourceName,
                 "action '" + action.name + "' gives the C++ keyword '" + action.methodName() + "'");
        // As with the variables, names that differ only in the case of the first letter would give
        // the same method.
        for (const auto& known : service.actions)
        {
            if (known.methodName() == action.methodName())
                fail(sourceName, "action '" + action.name + "' twice");
        }
        // A return value is the first out-argument.
        std::vector<UPnP::DeviceCompiler::Argument> arguments;
        if (described.hasReturnValue())
            arguments.push_back(described.returnValue());
        arguments.insert(arguments.end(), described.arguments().begin(), described.arguments().end());
        // Names taken so far within this action; a fresh set for each action lets different
        // actions use the same parameter names.
        std::set<std::string> parameters;
        for (const auto& argument : arguments)
        {
            Argument taken{identifier(sourceName, argument.name(), "argument name"),
                           typeOf(argument.relatedStateVariable()), ""};
            // An in- and an out-argument may share a wire name; the later
            // parameter gets a number.
            const std::string base = lowerFirst(taken.name);
            // A reserved name first tries a trailing underscore, so "Transport" becomes
            // "transport_". Any candidate already in the set is numbered from the base instead: a
            // second "Status" becomes "status_2".
            taken.parameter = CodeGeneration::numberedName(isReserved(base) ? base + "_" : base, base, "_",
                                                           [&parameters](const std::string& name)
                                                           { return parameters.count(name) != 0; });
            parameters.insert(taken.parameter);
            const bool in = argument.direction() == UPnP::DeviceCompiler::Argument::DIR_IN;
            // Action::arguments() and the parameter lists put in-arguments before out-arguments,
            // so an in-argument that follows an out-argument cannot keep its place and is refused.
            if (in && !action.out.empty())
                fail(sourceName, "in-argument '" + taken.name + "' of action '" + action.name +
                                     "' after an out-argument");
            (in ? action.in : action.out).push_back(taken);
        }
        service.actions.push_back(action);
    }
    return service;
}

std::vector<Action> ServiceDescription::actionsByMethod() const
{
    return sortedBy(actions, [](const Action& a) { return a.methodName(); });
}

// Can differ from actionsByMethod when names start in different case: "Zeta" sorts before "alpha"
// here, but as methods alpha comes before zeta.
std::vector<Action> ServiceDescription::actionsByName() const
{
    return sortedBy(actions, [](const Action& a) { return a.name; });
}

std::vector<StateVariable> ServiceDescription::variablesByName() const
{
    return sortedBy(variables, [](const StateVariable& v) { return v.name; });
}

// Yields at least one part, an empty one for an empty namespace. "Rudov::RouterDevice" gives
// "Rudov" and "RouterDevice".
std::vector<std::string> ServiceDescription::namespaceParts() const
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true)
    {
        const auto end = cppNamespace.find("::", start);
        // For the last part end is npos, and the oversized count makes substr run to the end of
        // the string.
        parts.push_back(cppNamespace.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return parts;
}

std::string ServiceDescription::includeDirectory() const
{
    std::string directory;
    for (const auto& part : namespaceParts())
        directory += (directory.empty() ? "" : "/") + toLower(part);
    return directory;
}

// Compares the exact spelling used in the type table, "Kivo::URI" for example. Both argument
// directions count, while of the state variables only the evented ones are looked at directly.
bool ServiceDescription::uses(const std::string& cppType) const
{
    for (const auto& action : actions)
    {
        for (const auto& argument : action.arguments())
        {
            if (argument.pType->cppType == cppType)
                return true;
        }
    }
    return std::any_of(variables.begin(), variables.end(),
                       [&cppType](const StateVariable& v) { return v.pType->cppType == cppType; });
}

} // namespace Devices
} // namespace Kivo
