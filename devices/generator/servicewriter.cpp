// Writes a service's class family: the frame of every file (include
// guard, banner, includes, namespaces), the interface's operations in slot
// order, and the common header and source with the interface and the
// service class a device implements. The server and client files are
// written in servicewriterserver.cpp and servicewriterclient.cpp.

#include "servicewriter.h"

#include "servicewritertext.h"

#include "kivo/codegeneration/utility.h"

#include <algorithm>
#include <sstream>

namespace Kivo
{
namespace Devices
{

using namespace ServiceText;

// Puts in-parameters before out-parameters, the same order as Action::arguments(), so a call
// written with argumentList matches a declaration written with this. The two have to change
// together.
std::string parameterList(const Action& action)
{
    std::string list;
    for (const auto& argument : action.in)
        list += (list.empty() ? "" : ", ") + argument.pType->inParameter() + " " + argument.parameterName();
    for (const auto& argument : action.out)
        list += (list.empty() ? "" : ", ") + argument.pType->outParameter() + " " + argument.parameterName();
    return list;
}

std::string argumentList(const Action& action)
{
    std::string list;
    for (const auto& argument : action.arguments())
        list += (list.empty() ? "" : ", ") + argument.parameterName();
    return list;
}

// Keeps a reference to the description, not a copy, so the description has to outlive the writer.
// The name and its lower-case form are copies.
ServiceWriter::ServiceWriter(const ServiceDescription& service)
    : _service(service), _name(service.name), _lower(toLower(service.name))
{
}

// Builds all six texts anew on each call and writes nothing to disk. For WANIPConnection in
// Rudov::RouterDevice the keys include "include/rudov/routerdevice/wanipconnection.h" and
// "src/wanipconnectionserver.cpp"; the sources carry no namespace directory.
std::map<std::string, std::string> ServiceWriter::files() const
{
    const std::string headers = "include/" + _service.includeDirectory() + "/";
    return {
        {headers + _lower + ".h", commonHeader()},       {headers + _lower + "server.h", serverHeader()},
        {"src/" + _lower + ".cpp", commonSource()},      {"src/" + _lower + "server.cpp", serverSource()},
        {headers + _lower + "client.h", clientHeader()}, {"src/" + _lower + "client.cpp", clientSource()},
    };
}

// Leaves out the leading "include/" that files() puts before the same path, so the generated
// sources need that directory on their include path.
std::string ServiceWriter::include(const std::string& suffix) const
{
    return _service.includeDirectory() + "/" + _lower + suffix + ".h";
}

// Opens what tail closes: the guard, for headers only, and one namespace per part. Both need the
// same header flag, or the guard is left without its #endif or the reverse.
std::string ServiceWriter::head(const std::string& file, bool header,
                                const std::vector<std::string>& includes) const
{
    std::string text;
    std::string guard;
    if (header)
    {
        // The directory is part of the guard, so services of the same name in different namespaces
        // do not shut each other out. "rudov/routerdevice" and "wanipconnection" give
        // RUDOV_ROUTERDEVICE_WANIPCONNECTION_H.
        guard = _service.includeDirectory() + "_" + file + "_H";
        std::transform(guard.begin(), guard.end(), guard.begin(),
                       [](char c) {
                           return c == '/' ? '_'
                                           : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                       });
        text += "#ifndef " + guard + "\n#define " + guard + "\n\n";
    }
    text += banner(_service.sourceName);
    // Sorting a copy lets callers add includes in whatever order their conditions run, and the
    // text still comes out the same.
    std::vector<std::string> sorted(includes);
    std::sort(sorted.begin(), sorted.end(),
              [](const std::string& a, const std::string& b)
              {
                  // Project headers first, then the standard ones.
                  const bool aSystem = a[0] == '<';
                  const bool bSystem = b[0] == '<';
                  return aSystem != bSystem ? bSystem : a < b;
              });
    bool system = false;
    for (const auto& name : sorted)
    {
        // Here system still tells the kind of the previous include, so this test has to come
        // before the assignment below. It puts one blank line between the two groups, and none at
        // the top when only standard headers are listed.
        if (name[0] == '<' && !system && &name != &sorted.front())
            text += "\n";
        system = name[0] == '<';
        text += "#include " + (system ? name : quoted(name)) + "\n";
    }
    text += "\n";
    for (const auto& part : _service.namespaceParts())
        text += "namespace " + part + "\n{\n";
    return text + "\n";
}

// Closes the namespaces from the whole "::" separated name, while head opens them part by part
// from the same string.
std::string ServiceWriter::tail(const std::string& file, bool header) const
{
    std::ostringstream text;
    CodeGeneration::Utility::writeNamedNameSpaceEnd(text, _service.cppNamespace);
    if (header)
        text << "\n#endif\n";
    (void)file;
    return text.str();
}

// Shared by the interface and the service class, and the trailer decides what kind of declaration
// comes out: " = 0" makes the operations pure. As both go through parameterList, an action has the
// same signature in each class.
std::string ServiceWriter::interfaceOperations(const std::string& indent, const std::string& trailer,
                                               bool withEnableEvents) const
{
    std::string text;
    // The operation that switches events on is written only if the caller wants it and the service
    // has an evented variable.
    const bool enableEvents = withEnableEvents && _service.hasEvents();
    std::string enable = indent + "virtual " + ENABLE_EVENTS + trailer + ";\n";
    // Only the pure declaration carries the explanation.
    if (trailer == " = 0")
        enable = indent + "// With enable, subscribes to the service's events through the event\n" + indent +
                 "// listener; without, ends the subscription.\n" + enable;
    // Starting as true when the operation is not wanted switches off both places below that could
    // insert it.
    bool enablePlaced = !enableEvents;
    for (const auto& action : _service.actionsByMethod())
    {
        // Inserts the operation once, before the first method whose name sorts after the slot
        // name; a method with exactly that name stays in front. The actions must therefore arrive
        // in method name order.
        if (!enablePlaced && action.methodName() > ENABLE_EVENTS_SLOT)
        {
            text += enable;
            enablePlaced = true;
        }
        text += indent + "virtual void " + action.methodName() + "(" + parameterList(action) + ")" + trailer +
                ";\n";
    }
    // Reached when no method sorts after the slot, which includes a service without actions; the
    // operation then comes last.
    if (!enablePlaced)
        text += enable;
    return text;
}

// Writes one statement per evented variable. ConnectionStatus with "+=" gives
// "connectionStatusChanged += Kivo::Delegate<...>" bound to event__connectionStatusChanged, so the
// receiver must have a handler of that name. Adding and removing should pass the same receiver and
// withSender, so that the delegates written differ in nothing but the operator.
std::string ServiceWriter::eventHooks(const std::string& source, const std::string& receiver, const char* op,
                                      bool withSender) const
{
    std::string text;
    for (const auto& variable : _service.variablesByName())
        text += "    " + source + variable.eventMember() + " " + op + " Kivo::Delegate<" + receiver +
                ", const " + variable.pType->cppType + ", " + (withSender ? "true" : "false") +
                ">(\n        this, &" + receiver + "::event__" + variable.eventMember() + ");\n";
    return text;
}

// The value type is const here and in the delegates of eventHooks; a change to one needs the
// other. Without evented variables the text is empty.
std::string ServiceWriter::eventMembers() const
{
    std::string text;
    for (const auto& variable : _service.variablesByName())
        text +=
            "    Kivo::BasicEvent<const " + variable.pType->cppType + "> " + variable.eventMember() + ";\n";
    return text;
}

// Writes two classes: the interface, reference counted and with a type id, and the plain class a
// device derives from. Both get the same actions and event members, but only the interface gets
// the operation that switches events on.
std::string ServiceWriter::commonHeader() const
{
    std::vector<std::string> includes = {"kivo/refcountedobject.h", "kivo/types.h", "<string>"};
    if (_service.hasEvents())
    {
        includes.push_back("kivo/autoptr.h");
        includes.push_back("kivo/basicevent.h");
        includes.push_back("kivo/drovik/listener.h");
    }
    // uses covers arguments and evented variables, so the header comes in wherever the type can
    // turn up in a declaration below.
    if (_service.uses("Kivo::URI"))
        includes.push_back("kivo/uri.h");
    const std::string i = "I" + _name;
    std::string text = head(_lower, true, includes);
    text += "// The " + _name +
            " service as the broker and control points see it. Both\n"
            "// " +
            _name + "Proxy and " + _name + "RemoteObject implement it.\n";
    // With a virtual base, a class that reaches the interface's base along several paths still
    // holds one reference count. The override on the destructor compiles only because that base
    // has a virtual destructor.
    text += "class " + i + " : public virtual Kivo::RefCountedObject\n{\npublic:\n";
    text += "    " + i + "();\n    ~" + i + "() override;\n\n";
    text +=
        "    " + i + "(const " + i + "&) = delete;\n    " + i + "& operator=(const " + i + "&) = delete;\n\n";
    text += "    // " + quoted(_name) + ", the type id under which the broker knows the service.\n";
    text += "    static const std::string& drovik__typeId();\n\n";
    text += interfaceOperations("    ", " = 0", true);
    if (_service.hasEvents())
        text += "\n" + eventMembers();
    text += "};\n\n";
    text += "// What a device implements: it overrides the actions, reports a failed\n"
            "// action by throwing, and fires an event with each new value of an\n"
            "// evented state variable.\n";
    text += "class " + _name + "\n{\npublic:\n";
    // This class has no base to make its destructor virtual, so the keyword is written out;
    // deleting a device object through this type depends on it.
    text += "    " + _name + "();\n    virtual ~" + _name + "();\n\n";
    // Event members cannot be copied; a service class without them copies
    // nothing and stays copyable.
    const std::string copy = _service.hasEvents() ? " = delete;\n" : " = default;\n";
    text += "    " + _name + "(const " + _name + "&)" + copy + "    " + _name + "& operator=(const " + _name +
            "&)" + copy + "\n";
    text += interfaceOperations("    ", " = 0", false);
    if (_service.hasEvents())
        text += "\n" + eventMembers();
    text += "};\n\n";
    return text + tail(_lower, true);
}

// Defines what commonHeader only declares: the constructors, the destructors and the type id
// function. The pure operations need no definitions here, so the text does not depend on the
// actions.
std::string ServiceWriter::commonSource() const
{
    std::string text = head(_lower, false, {include(""), "kivo/drovik/staticinitguard.h"});
    const std::string i = "I" + _name;
    text += i + "::" + i + "() = default;\n\n" + i + "::~" + i + "() = default;\n\n";
    text += "const std::string& " + i + "::drovik__typeId()\n{\n";
    // In the generated function the guard comes before the static, so it is held while TYPE_ID is
    // initialized, and it is released before the return. The returned reference stays valid
    // because TYPE_ID is static.
    text += "    Kivo::Drovik::StaticInitGuard guard;\n";
    text += "    static const std::string TYPE_ID(" + quoted(_name) + ");\n";
    text += "    guard.release();\n    return TYPE_ID;\n}\n\n";
    text += _name + "::" + _name + "() = default;\n\n" + _name + "::~" + _name + "() = default;\n\n";
    return text + tail(_lower, false);
}

} // namespace Devices
} // namespace Kivo
