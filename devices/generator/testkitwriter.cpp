// Writes the test kit of one service: a recording implementation of its
// service class and the functions that drive its skeleton, event
// dispatcher and proxy by action and variable name.

#include "testkitwriter.h"

#include "servicewriter.h"
#include "servicewritertext.h"

namespace Kivo
{
namespace Devices
{

using ServiceText::quoted;

namespace
{

// The wire name and the C++ expression come from different members and can differ: an out-argument
// NewExternalPort whose name is already taken is written under "NewExternalPort" from the variable
// newExternalPort_2. The target is the text of an expression in the generated code, such as
// call.arguments or out.
std::string serialize(const std::string& indent, const Argument& argument, const std::string& target)
{
    return indent + "Kivo::Drovik::ValueSerializer<" + argument.pType->cppType + ">::serialize(" +
           quoted(argument.name) + ", " + argument.parameterName() + ", " + target + ");\n";
}

// Takes name, local and type separately rather than an Argument, because fire() reads a fixed
// field into a fixed local and has no Argument to pass. The local must already be declared in the
// generated code, or be one of its parameters.
std::string deserialize(const std::string& indent, const std::string& name, const std::string& local,
                        const ValueType& type, const std::string& source)
{
    return indent + "Kivo::Drovik::ValueDeserializer<" + type.cppType + ">::deserialize(" + quoted(name) +
           ", true, " + source + ", " + local + ");\n";
}

} // namespace

// Keeps a reference to the description, so the description must outlive the writer. Namespace
// RUdOV::ContentDevice and name AVTransport1 give RUdOV::ContentDevice::AVTransport1, to which the
// methods append suffixes such as Proxy or Skeleton.
TestKitWriter::TestKitWriter(const ServiceDescription& service)
    : _service(service), _qualified(service.cppNamespace + "::" + service.name)
{
}

std::map<std::string, std::string> TestKitWriter::files() const
{
    const std::string lower = toLower(_service.name);
    const std::string headers = _service.includeDirectory() + "/" + lower;
    std::string text = ServiceText::banner(_service.sourceName);
    text += "#include \"" + headers + "client.h\"\n#include \"" + headers + "server.h\"\n";
    text += "#include \"kivo/drovik/valuedeserializer.h\"\n#include \"kivo/drovik/valueserializer.h\"\n";
    text += "#include \"kivo/testsupport/servicekit.h\"\n\n#include <stdexcept>\n\n";
    // registration() must come last, since its text names the recorder class, fire and call. The
    // unnamed namespace lets several kits, each with its own fire and call, link into one test
    // program.
    text += "namespace\n{\n\n" + recorder() + fire() + call() + registration() + "} // namespace\n";
    return {{"testkit/" + lower + "testkit.cpp", text}};
}

// The generated methods override the service class, so their signatures come from the same
// parameterList() that other users of the description get. Calls are noted under the action's wire
// name, not the method name.
std::string TestKitWriter::recorder() const
{
    const std::string r = _service.name + "Recorder";
    std::string text = "// Notes each call with its in-arguments and answers from the script.\n";
    text += "class " + r + " : public " + _qualified + ", public Kivo::Test::ServiceRecorder\n{\npublic:\n";
    bool first = true;
    for (const auto& action : _service.actionsByMethod())
    {
        text += first ? "" : "\n";
        first = false;
        text += "    void " + action.methodName() + "(" + parameterList(action) + ") override\n    {\n";
        text += "        Kivo::Test::RecordedCall call(*this, " + quoted(action.name) + ");\n";
        // The order inside the generated body matters: in-arguments are stored first, then run()
        // is called, and only then are the answers read. Out-parameters are references, so reading
        // an answer fills the caller's variable directly.
        for (const auto& argument : action.in)
            text += serialize("        ", argument, "call.arguments");
        text += "        call.run();\n";
        for (const auto& argument : action.out)
            text += deserialize("        ", argument.name, argument.parameterName(), *argument.pType,
                                "call.answers");
        text += "    }\n";
    }
    return text + "};\n\n";
}

std::string TestKitWriter::fire() const
{
    // registration() makes the same hasEvents() test, so it refers to fire only when the function
    // has been written.
    if (!_service.hasEvents())
        return "";
    std::string text = "void fire(" + _qualified +
                       "& service, const std::string& variable, Kivo::Drovik::Deserializer& value)\n{\n";
    for (const auto& variable : _service.variablesByName())
    {
        // Each branch ends in a return, so the final throw is reached only by a name that matches
        // no variable. The braces give every branch its own local called changed, with the type of
        // its variable.
        text += "    if (variable == " + quoted(variable.name) + ")\n    {\n";
        text += "        " + variable.pType->localDefinition("changed") + "\n";
        // The first "value" is the field name looked up on the wire, the same for every variable;
        // the last is the generated function's parameter that it is read from.
        text += deserialize("        ", "value", "changed", *variable.pType, "value");
        text +=
            "        service." + variable.eventMember() + "(&service, changed);\n        return;\n    }\n";
    }
    return text + "    throw std::invalid_argument(\"no evented variable \" + variable);\n}\n\n";
}

// The generated function finds the action by wire name, reads its in-arguments, calls the proxy
// and writes the out-arguments. If the proxy call throws, nothing is written to out.
std::string TestKitWriter::call() const
{
    std::string text = "void call(Kivo::Drovik::Proxy& proxy, const std::string& action, "
                       "Kivo::Drovik::Deserializer& in,\n          Kivo::Drovik::Serializer& out)\n{\n";
    // A cast to a reference throws std::bad_cast when the proxy belongs to another service.
    text += "    auto& service = dynamic_cast<" + _qualified + "Proxy&>(proxy);\n";
    // A parameter that no action uses would be unused in the generated function and could raise a
    // warning. With a single action that has one out-argument and no in-argument, the text gets
    // (void)in but not (void)out.
    bool anyIn = false;
    bool anyOut = false;
    for (const auto& action : _service.actions)
    {
        anyIn = anyIn || !action.in.empty();
        anyOut = anyOut || !action.out.empty();
    }
    text += anyIn ? "" : "    (void)in;\n";
    text += anyOut ? "" : "    (void)out;\n";
    for (const auto& action : _service.actionsByName())
    {
        text += "    if (action == " + quoted(action.name) + ")\n    {\n";
        // Out-arguments need locals too, as the proxy method takes them by reference. All of them
        // share one block, which works because parameter names within an action are distinct.
        for (const auto& argument : action.arguments())
            text += "        " + argument.pType->localDefinition(argument.parameterName()) + "\n";
        for (const auto& argument : action.in)
            text += deserialize("        ", argument.name, argument.parameterName(), *argument.pType, "in");
        text += "        service." + action.methodName() + "(" + argumentList(action) + ");\n";
        for (const auto& argument : action.out)
            text += serialize("        ", argument, "out");
        text += "        return;\n    }\n";
    }
    return text + "    throw std::invalid_argument(\"no action \" + action);\n}\n\n";
}

// The generated constant is initialized by the call to ServiceKit::add, so the kit registers
// during the program's static initialization. The braced entries are positional, so their order
// here must match what add() expects.
std::string TestKitWriter::registration() const
{
    const std::string q = _qualified;
    std::string text = "const bool registered = Kivo::Test::ServiceKit::add(\n";
    text += "    {" + quoted(_service.name) + ", " + quoted(_service.serviceType) + ",\n";
    text += "     [] { return Kivo::AutoPtr<Kivo::Drovik::Skeleton>(new " + q + "Skeleton); },\n";
    text += "     [](const std::string& objectId)\n     {\n";
    // One recorder is shared by the remote object, fire and registerObject, so all three act on
    // the same instance, and the captured copies keep it alive as long as the functions exist.
    text += "         Kivo::SharedPtr<" + _service.name + "Recorder> pRecorder(new " + _service.name +
            "Recorder);\n";
    text += "         Kivo::Test::RecordedService recorded;\n         recorded.pRecorder = pRecorder;\n";
    text += "         recorded.pObject = Kivo::AutoPtr<Kivo::Drovik::RemoteObject>(new " + q +
            "RemoteObject(objectId, pRecorder));\n";
    // The lambda is mutable because fire() takes the service by non-const reference. Without
    // events there is no fire() to call, so the member throws the same error as an unknown
    // variable name.
    if (_service.hasEvents())
        text +=
            "         recorded.fire = [pRecorder](const std::string& variable, Kivo::Drovik::Deserializer& "
            "value) mutable\n         { fire(*pRecorder, variable, value); };\n";
    else
        text += "         recorded.fire = [](const std::string& variable, Kivo::Drovik::Deserializer&)\n"
                "         { throw std::invalid_argument(\"no evented variable \" + variable); };\n";
    text += "         recorded.registerObject = [pRecorder](const std::string& objectId, const std::string& "
            "listenerId)\n         { return " +
            q + "ServerHelper::registerObject(pRecorder, objectId, listenerId); };\n";
    text += "         return recorded;\n     },\n";
    // Without events the service has no EventDispatcher class to name, so null entries hold both
    // places and the proxy factory and call stay in position.
    if (_service.hasEvents())
        text += "     [](Kivo::Drovik::RemoteObject& object, const std::string& protocol)\n     {\n"
                "         return Kivo::AutoPtr<Kivo::Drovik::EventDispatcher>(\n             new " +
                q + "EventDispatcher(&dynamic_cast<" + q + "RemoteObject&>(object), protocol));\n     },\n" +
                "     &" + q + "ServerHelper::enableEvents,\n";
    else
        text += "     nullptr,\n     nullptr,\n";
    text += "     [](const std::string& objectId) { return Kivo::AutoPtr<Kivo::Drovik::Proxy>(new " + q +
            "Proxy(objectId)); },\n";
    text += "     call});\n\n";
    return text;
}

} // namespace Devices
} // namespace Kivo
