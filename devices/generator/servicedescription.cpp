#include "servicedescription.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

namespace Kivo
{
namespace Devices
{

namespace
{

const std::vector<ValueType>& valueTypes()
{
    static const std::vector<ValueType> types = {
        {"string", "std::string", true}, {"uri", "Kivo::URI", true},     {"boolean", "bool", false},
        {"ui1", "Kivo::UInt8", false},   {"ui2", "Kivo::UInt16", false}, {"ui4", "Kivo::UInt32", false},
        {"i1", "Kivo::Int8", false},     {"i2", "Kivo::Int16", false},   {"i4", "Kivo::Int32", false},
        {"int", "Kivo::Int32", false},   {"r4", "float", false},         {"float", "float", false},
        {"r8", "double", false},         {"number", "double", false},    {"char", "char", false},
    };
    return types;
}

bool isIdentifier(const std::string& text)
{
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_'))
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Words a parameter name must not be.
bool isReserved(const std::string& name)
{
    static const std::set<std::string> words = {
        "auto",      "bool",         "break",      "case",         "catch",     "char",     "class",
        "const",     "continue",     "default",    "delete",       "do",        "double",   "else",
        "enum",      "explicit",     "export",     "extern",       "false",     "float",    "for",
        "friend",    "goto",         "if",         "inline",       "int",       "long",     "mutable",
        "namespace", "new",          "operator",   "private",      "protected", "public",   "register",
        "return",    "short",        "signed",     "sizeof",       "static",    "struct",   "switch",
        "template",  "this",         "throw",      "true",         "try",       "typedef",  "typename",
        "union",     "unsigned",     "using",      "virtual",      "void",      "volatile", "while",
        "transport", "deserializer", "serializer", "pRemoteObject"};
    return words.count(name) != 0;
}

class LineReader
{
public:
    LineReader(const std::string& sourceName, int line) : _sourceName(sourceName), _line(line) {}

    [[noreturn]] void fail(const std::string& message) const
    {
        std::ostringstream text;
        text << _sourceName << ":" << _line << ": " << message;
        throw std::runtime_error(text.str());
    }

    std::string identifier(const std::string& word, const char* what) const
    {
        if (!isIdentifier(word))
            fail(std::string("bad ") + what + " '" + word + "'");
        return word;
    }

    const ValueType* type(const std::string& word) const
    {
        try
        {
            return &ValueType::forUPnP(word);
        }
        catch (const std::invalid_argument&)
        {
            fail("unknown data type '" + word + "'");
        }
    }

private:
    std::string _sourceName;
    int _line;
};

template <class T, class Key> std::vector<T> sortedBy(std::vector<T> items, Key key)
{
    std::stable_sort(items.begin(), items.end(), [&key](const T& a, const T& b) { return key(a) < key(b); });
    return items;
}

} // namespace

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
    return byReference ? "const " + cppType + "&" : cppType;
}

std::string ValueType::outParameter() const
{
    return cppType + "&";
}

std::string ValueType::localDefinition(const std::string& name) const
{
    return cppType + " " + name + (byReference ? ";" : "{};");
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

std::string Argument::parameterName() const
{
    std::string result = lowerFirst(name);
    return isReserved(result) ? result + "_" : result;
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

ServiceDescription ServiceDescription::read(std::istream& in, const std::string& sourceName)
{
    ServiceDescription service;
    service.sourceName = sourceName;
    std::string text;
    int lineNumber = 0;
    while (std::getline(in, text))
    {
        ++lineNumber;
        const LineReader line(sourceName, lineNumber);
        text = text.substr(0, text.find('#'));
        std::istringstream words(text);
        std::vector<std::string> word;
        for (std::string w; words >> w;)
            word.push_back(w);
        if (word.empty())
            continue;
        const std::string& keyword = word[0];
        const std::map<std::string, std::size_t> arity = {
            {"service", 2}, {"namespace", 2}, {"type", 2}, {"enable-events-after", 2},
            {"event", 3},   {"action", 2},    {"in", 3},   {"out", 3}};
        auto expected = arity.find(keyword);
        if (expected == arity.end())
            line.fail("unknown keyword '" + keyword + "'");
        if (word.size() != expected->second)
            line.fail("'" + keyword + "' takes " + std::to_string(expected->second - 1) + " value(s)");

        if (keyword == "service")
            service.name = line.identifier(word[1], "service name");
        else if (keyword == "namespace")
        {
            service.cppNamespace = word[1];
            for (const auto& part : service.namespaceParts())
                line.identifier(part, "namespace");
        }
        else if (keyword == "type")
            service.serviceType = word[1];
        else if (keyword == "enable-events-after")
            service.enableEventsAfter = line.identifier(word[1], "method name");
        else if (keyword == "event")
        {
            StateVariable variable{line.identifier(word[1], "state variable"), line.type(word[2])};
            for (const auto& known : service.variables)
            {
                if (known.name == variable.name)
                    line.fail("state variable '" + variable.name + "' twice");
            }
            service.variables.push_back(variable);
        }
        else if (keyword == "action")
        {
            Action action{line.identifier(word[1], "action name"), {}, {}};
            for (const auto& known : service.actions)
            {
                if (known.methodName() == action.methodName())
                    line.fail("action '" + action.name + "' twice");
            }
            service.actions.push_back(action);
        }
        else
        {
            if (service.actions.empty())
                line.fail("'" + keyword + "' outside an action");
            Action& action = service.actions.back();
            Argument argument{line.identifier(word[1], "argument name"), line.type(word[2])};
            if (keyword == "in" && !action.out.empty())
                line.fail("in-argument '" + argument.name + "' after an out-argument");
            for (const auto& known : action.arguments())
            {
                if (known.parameterName() == argument.parameterName())
                    line.fail("argument '" + argument.name + "' twice");
            }
            (keyword == "in" ? action.in : action.out).push_back(argument);
        }
    }

    const LineReader whole(sourceName, lineNumber);
    if (service.name.empty() || service.cppNamespace.empty() || service.serviceType.empty())
        whole.fail("a description needs 'service', 'namespace' and 'type'");
    if (!service.enableEventsAfter.empty())
    {
        if (!service.hasEvents())
            whole.fail("'enable-events-after' for a service without events");
        const bool known =
            std::any_of(service.actions.begin(), service.actions.end(),
                        [&service](const Action& a) { return a.methodName() == service.enableEventsAfter; });
        if (!known)
            whole.fail("'enable-events-after' names no method: " + service.enableEventsAfter);
    }
    return service;
}

std::vector<Action> ServiceDescription::actionsByMethod() const
{
    return sortedBy(actions, [](const Action& a) { return a.methodName(); });
}

std::vector<Action> ServiceDescription::actionsByName() const
{
    return sortedBy(actions, [](const Action& a) { return a.name; });
}

std::vector<StateVariable> ServiceDescription::variablesByName() const
{
    return sortedBy(variables, [](const StateVariable& v) { return v.name; });
}

std::vector<std::string> ServiceDescription::namespaceParts() const
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true)
    {
        const auto end = cppNamespace.find("::", start);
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
