#include "servicewriter.h"

#include <algorithm>
#include <sstream>

namespace Kivo
{
namespace Devices
{

namespace
{

const char* const MESSAGE_TYPES = "Kivo::Drovik::SerializerBase::";
const char* const PROP_NAMESPACE = "Kivo::Drovik::SerializerBase::PROP_NAMESPACE";
const char* const ENABLE_EVENTS =
    "void drovik__enableEvents(Kivo::AutoPtr<Kivo::Drovik::Listener> pListener, bool enable)";
// The interfaces have always declared drovik__enableEvents among the
// actions, where a method named like this would sort; compiled devices and
// control points depend on that slot order, so every service keeps it.
const char* const ENABLE_EVENTS_SLOT = "registerEvents";
const char* const INVOKE_PARAMETERS = "Kivo::Drovik::ServerTransport& transport, "
                                      "Kivo::Drovik::Deserializer& deserializer,\n"
                                      "    Kivo::AutoPtr<Kivo::Drovik::RemoteObject> pRemoteObject";

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string messageType(const char* type)
{
    return std::string(MESSAGE_TYPES) + type;
}

// The static name table of a message: the message name, then the names.
std::string nameTable(const std::string& indent, const std::string& variable, const std::string& message,
                      const std::vector<std::string>& names)
{
    std::string table = indent + "Kivo::Drovik::StaticInitGuard " + variable + "Guard;\n";
    table += indent + "static const std::string DROVIK__NAMES[] = {" + quoted(message);
    for (const auto& name : names)
        table += ", " + quoted(name);
    table += "};\n";
    table += indent + variable + "Guard.release();\n";
    return table;
}

std::string replyName(const std::string& indent, const Action& action)
{
    return indent + "Kivo::Drovik::StaticInitGuard replyGuard;\n" + indent +
           "static const std::string DROVIK__REPLY_NAME(" + quoted(action.replyName()) + ");\n" + indent +
           "replyGuard.release();\n";
}

std::vector<std::string> argumentNames(const Action& action)
{
    std::vector<std::string> names;
    for (const auto& argument : action.arguments())
        names.push_back(argument.name);
    return names;
}

// Writes (or reads) each argument of the list under its DROVIK__NAMES
// entry; first is the table index of the list's first argument.
std::string transferArguments(const std::string& indent, const std::vector<Argument>& arguments,
                              std::size_t first, bool write, const std::string& target)
{
    std::string text;
    std::size_t index = first;
    for (const auto& argument : arguments)
    {
        const std::string names = "DROVIK__NAMES[" + std::to_string(index++) + "]";
        if (write)
            text += indent + "Kivo::Drovik::ValueSerializer<" + argument.pType->cppType + ">::serialize(" +
                    names + ", " + argument.parameterName() + ", " + target + ");\n";
        else
            text += indent + "Kivo::Drovik::ValueDeserializer<" + argument.pType->cppType +
                    ">::deserialize(" + names + ", true, " + target + ", " + argument.parameterName() +
                    ");\n";
    }
    return text;
}

std::string singletonDeclarations(const std::string& h)
{
    return "private:\n    " + h + "();\n    ~" + h + "();\n\n    " + h + "(const " + h +
           "&) = delete;\n    " + h + "& operator=(const " + h + "&) = delete;\n\n    static " + h +
           "& instance();\n";
}

std::string singletonInstance(const std::string& h)
{
    // Function-local: made once even when first calls come from several threads.
    return h + "& " + h + "::instance()\n{\n    static " + h + " helper;\n    return helper;\n}\n\n";
}

} // namespace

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

ServiceWriter::ServiceWriter(const ServiceDescription& service)
    : _service(service), _name(service.name), _lower(toLower(service.name))
{
}

std::map<std::string, std::string> ServiceWriter::files() const
{
    const std::string headers = "include/" + _service.includeDirectory() + "/";
    return {
        {headers + _lower + ".h", commonHeader()},       {headers + _lower + "server.h", serverHeader()},
        {"src/" + _lower + ".cpp", commonSource()},      {"src/" + _lower + "server.cpp", serverSource()},
        {headers + _lower + "client.h", clientHeader()}, {"src/" + _lower + "client.cpp", clientSource()},
    };
}

std::string ServiceWriter::include(const std::string& suffix) const
{
    return _service.includeDirectory() + "/" + _lower + suffix + ".h";
}

std::string ServiceWriter::head(const std::string& file, bool header,
                                const std::vector<std::string>& includes) const
{
    std::string text;
    std::string guard;
    if (header)
    {
        guard = _service.includeDirectory() + "_" + file + "_H";
        std::transform(guard.begin(), guard.end(), guard.begin(),
                       [](char c) {
                           return c == '/' ? '_'
                                           : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                       });
        text += "#ifndef " + guard + "\n#define " + guard + "\n\n";
    }
    std::string source = _service.sourceName;
    source = source.substr(source.find_last_of('/') + 1);
    text += "// Generated from " + source + " by the service generator. Do not edit.\n\n";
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

std::string ServiceWriter::tail(const std::string& file, bool header) const
{
    std::string text;
    auto parts = _service.namespaceParts();
    std::reverse(parts.begin(), parts.end());
    for (const auto& part : parts)
        text += "} // namespace " + part + "\n";
    if (header)
        text += "\n#endif\n";
    (void)file;
    return text;
}

std::string ServiceWriter::interfaceOperations(const std::string& indent, const std::string& trailer,
                                               bool withEnableEvents) const
{
    std::string text;
    const bool enableEvents = withEnableEvents && _service.hasEvents();
    std::string enable = indent + "virtual " + ENABLE_EVENTS + trailer + ";\n";
    if (trailer == " = 0")
        enable = indent + "// With enable, subscribes to the service's events through the event\n" + indent +
                 "// listener; without, ends the subscription.\n" + enable;
    bool enablePlaced = !enableEvents;
    for (const auto& action : _service.actionsByMethod())
    {
        if (!enablePlaced && action.methodName() > ENABLE_EVENTS_SLOT)
        {
            text += enable;
            enablePlaced = true;
        }
        text += indent + "virtual void " + action.methodName() + "(" + parameterList(action) + ")" + trailer +
                ";\n";
    }
    if (!enablePlaced)
        text += enable;
    return text;
}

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

std::string ServiceWriter::eventMembers() const
{
    std::string text;
    for (const auto& variable : _service.variablesByName())
        text +=
            "    Kivo::BasicEvent<const " + variable.pType->cppType + "> " + variable.eventMember() + ";\n";
    return text;
}

std::string ServiceWriter::commonHeader() const
{
    std::vector<std::string> includes = {"kivo/refcountedobject.h", "kivo/types.h", "<string>"};
    if (_service.hasEvents())
    {
        includes.push_back("kivo/autoptr.h");
        includes.push_back("kivo/basicevent.h");
        includes.push_back("kivo/drovik/listener.h");
    }
    if (_service.uses("Kivo::URI"))
        includes.push_back("kivo/uri.h");
    const std::string i = "I" + _name;
    std::string text = head(_lower, true, includes);
    text += "// The " + _name +
            " service as the broker and control points see it. Both\n"
            "// " +
            _name + "Proxy and " + _name + "RemoteObject implement it.\n";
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

std::string ServiceWriter::commonSource() const
{
    std::string text = head(_lower, false, {include(""), "kivo/drovik/staticinitguard.h"});
    const std::string i = "I" + _name;
    text += i + "::" + i + "() = default;\n\n" + i + "::~" + i + "() = default;\n\n";
    text += "const std::string& " + i + "::drovik__typeId()\n{\n";
    text += "    Kivo::Drovik::StaticInitGuard guard;\n";
    text += "    static const std::string TYPE_ID(" + quoted(_name) + ");\n";
    text += "    guard.release();\n    return TYPE_ID;\n}\n\n";
    text += _name + "::" + _name + "() = default;\n\n" + _name + "::~" + _name + "() = default;\n\n";
    return text + tail(_lower, false);
}

std::string ServiceWriter::serverHeader() const
{
    std::vector<std::string> includes = {include(""),
                                         "kivo/autoptr.h",
                                         "kivo/drovik/deserializer.h",
                                         "kivo/drovik/methodhandler.h",
                                         "kivo/drovik/orb.h",
                                         "kivo/drovik/remoteobject.h",
                                         "kivo/drovik/servertransport.h",
                                         "kivo/drovik/skeleton.h",
                                         "kivo/sharedptr.h",
                                         "<string>"};
    if (_service.hasEvents())
    {
        includes.push_back("kivo/drovik/eventdispatcher.h");
        includes.push_back("kivo/drovik/transport.h");
    }
    const std::string ro = _name + "RemoteObject";
    std::string text = head(_lower + "server", true, includes);

    text += "// Wraps one " + _name +
            " for the broker: forwards every action to it and\n"
            "// relays its events onto its own, from which the event dispatchers send.\n";
    text += "class " + ro + " : public I" + _name + ", public Kivo::Drovik::RemoteObject\n{\npublic:\n";
    text += "    // NullPointerException for an empty service object.\n";
    text += "    " + ro + "(const std::string& oid, Kivo::SharedPtr<" + _name + "> pServiceObject);\n";
    text += "    ~" + ro + "() override;\n\n";
    text += interfaceOperations("    ", " override", false);
    if (_service.hasEvents())
        text += "    // Does nothing: the server helper's enableEvents switches events on.\n"
                "    " +
                std::string(ENABLE_EVENTS) + " override;\n";
    text += "    const std::string& drovik__typeId() const override;\n";
    if (_service.hasEvents())
    {
        text += "\nprotected:\n";
        for (const auto& variable : _service.variablesByName())
            text += "    void event__" + variable.eventMember() + "(const " + variable.pType->cppType +
                    "& value);\n";
    }
    text += "\nprivate:\n    Kivo::SharedPtr<" + _name + "> _pServiceObject;\n};\n\n";

    text += "// Serves the " + _name + " actions, one method handler per UPnP action name.\n";
    text += "class " + _name + "Skeleton : public Kivo::Drovik::Skeleton\n{\npublic:\n";
    text += "    " + _name + "Skeleton();\n    ~" + _name + "Skeleton() override;\n\n";
    text += "    virtual const std::string& drovik__typeId() const;\n\n";
    text += "    // The service type, namespace of every message of the service.\n";
    text += "    static const std::string DEFAULT_NS;\n};\n\n";

    for (const auto& action : _service.actionsByName())
    {
        const std::string handler = _name + action.name + "MethodHandler";
        text += "// Reads a " + quoted(action.name) +
                " request, calls the object and answers with\n"
                "// the reply, or with a fault when the call did not complete.\n";
        text += "class " + handler + " : public Kivo::Drovik::MethodHandler\n{\npublic:\n";
        text += "    " + handler + "();\n    ~" + handler + "() override;\n\n";
        text += "    void invoke(" + std::string(INVOKE_PARAMETERS) + ") override;\n};\n\n";
    }

    if (_service.hasEvents())
    {
        const std::string d = _name + "EventDispatcher";
        text += "// Sends the events of one remote object to its subscribers of one\n"
                "// protocol, one event message per state change and live subscriber.\n";
        text += "class " + d + " : public Kivo::Drovik::EventDispatcher\n{\npublic:\n";
        text += "    // Hooks into the object's events; the object must outlive the dispatcher.\n";
        text += "    " + d + "(" + ro + "* pRemoteObject, const std::string& protocol);\n";
        text += "    ~" + d + "() override;\n\n";
        text += "    virtual const std::string& drovik__typeId() const;\n\n";
        text += "    // Without a sender nothing is sent. Events fired while this thread\n"
                "    // serves a request leave once it has been answered.\n";
        for (const auto& variable : _service.variablesByName())
            text += "    void event__" + variable.eventMember() + "(const void* pSender, const " +
                    variable.pType->cppType + "& value);\n";
        text += "\nprivate:\n";
        text += "    // Writes and sends the event message to one subscriber.\n";
        for (const auto& variable : _service.variablesByName())
            text += "    static void event__" + variable.eventMember() +
                    "Impl(Kivo::Drovik::Transport& transport, const std::string& objectId,\n        const " +
                    variable.pType->cppType + "& value);\n";
        text += "\n    " + ro + "* _pRemoteObject;\n\n    static const std::string DEFAULT_NS;\n};\n\n";
    }

    const std::string h = _name + "ServerHelper";
    text += "// Puts " + _name +
            " objects on the network. The first use registers the\n"
            "// skeleton with the broker; process exit unregisters it together with\n"
            "// the objects still registered.\n";
    text += "class " + h + "\n{\npublic:\n";
    text += "    // Wraps the service object in a new remote object and registers it\n"
            "    // with the listener; returns the object's URI.\n";
    text += "    static std::string registerObject(Kivo::SharedPtr<" + _name +
            "> pServiceObject, const std::string& oid,\n        const std::string& listenerId);\n";
    text += "    static std::string registerRemoteObject(Kivo::AutoPtr<" + ro +
            "> pRemoteObject, const std::string& listenerId);\n";
    if (_service.hasEvents())
        text += "    // Sends the events of the object registered under uri to the\n"
                "    // subscribers of protocol; replaces an earlier dispatcher of that\n"
                "    // protocol. NotFoundException \"remote object\" when no " +
                _name +
                "\n"
                "    // is registered there.\n"
                "    static void enableEvents(const std::string& uri, const std::string& protocol);\n";
    text += "    static void unregisterObject(const std::string& uri);\n\n";
    text += singletonDeclarations(h);
    text += "    std::string registerObjectImpl(Kivo::AutoPtr<" + ro +
            "> pRemoteObject, const std::string& listenerId);\n";
    if (_service.hasEvents())
        text += "    void enableEventsImpl(const std::string& uri, const std::string& protocol);\n";
    text += "    void unregisterObjectImpl(const std::string& uri);\n\n";
    text += "    Kivo::Drovik::ORB* _pORB;\n};\n\n";
    return text + tail(_lower + "server", true);
}

std::string ServiceWriter::serverSource() const
{
    std::vector<std::string> includes = {include("server"),
                                         "kivo/drovik/serializerbase.h",
                                         "kivo/drovik/staticinitguard.h",
                                         "kivo/drovik/valuedeserializer.h",
                                         "kivo/drovik/valueserializer.h",
                                         "kivo/exception.h",
                                         "<exception>"};
    if (_service.hasEvents())
    {
        includes.push_back("kivo/delegate.h");
        includes.push_back("kivo/drovik/serializer.h");
    }
    std::string text = head(_lower + "server", false, includes);
    text += "const std::string " + _name + "Skeleton::DEFAULT_NS(" + quoted(_service.serviceType) + ");\n";
    if (_service.hasEvents())
        text += "const std::string " + _name + "EventDispatcher::DEFAULT_NS(" + quoted(_service.serviceType) +
                ");\n";
    text += "\n" + remoteObjectSource();

    const std::string s = _name + "Skeleton";
    text += s + "::" + s + "()\n{\n";
    for (const auto& action : _service.actionsByName())
        text += "    addMethodHandler(" + quoted(action.name) +
                ", Kivo::AutoPtr<Kivo::Drovik::MethodHandler>(new " + _name + action.name +
                "MethodHandler));\n";
    text += "}\n\n" + s + "::~" + s + "() = default;\n\n";
    text += "const std::string& " + s + "::drovik__typeId() const\n{\n    return I" + _name +
            "::drovik__typeId();\n}\n\n";
    for (const auto& action : _service.actionsByName())
        text += methodHandlerSource(action);
    if (_service.hasEvents())
        text += eventDispatcherSource();
    text += serverHelperSource();
    return text + tail(_lower + "server", false);
}

std::string ServiceWriter::remoteObjectSource() const
{
    const std::string ro = _name + "RemoteObject";
    std::string text;
    text += ro + "::" + ro + "(const std::string& oid, Kivo::SharedPtr<" + _name + "> pServiceObject)\n";
    text += "    : Kivo::Drovik::RemoteObject(oid), _pServiceObject(pServiceObject)\n{\n";
    // The events are hooked through the service object; an event-less
    // service meets an empty one at its first action, answered with a fault.
    if (_service.hasEvents())
        text += "    if (_pServiceObject.isNull())\n        throw Kivo::NullPointerException(\"service "
                "object\");\n";
    text += eventHooks("_pServiceObject->", ro, "+=", false);
    text += "}\n\n" + ro + "::~" + ro + "()\n{\n";
    text += eventHooks("_pServiceObject->", ro, "-=", false);
    text += "}\n\n";
    for (const auto& action : _service.actionsByMethod())
        text += "void " + ro + "::" + action.methodName() + "(" + parameterList(action) +
                ")\n{\n    _pServiceObject->" + action.methodName() + "(" + argumentList(action) +
                ");\n}\n\n";
    if (_service.hasEvents())
        text +=
            "void " + ro + "::drovik__enableEvents(Kivo::AutoPtr<Kivo::Drovik::Listener>, bool)\n{\n}\n\n";
    text += "const std::string& " + ro + "::drovik__typeId() const\n{\n    return I" + _name +
            "::drovik__typeId();\n}\n\n";
    for (const auto& variable : _service.variablesByName())
        text += "void " + ro + "::event__" + variable.eventMember() + "(const " + variable.pType->cppType +
                "& value)\n{\n    " + variable.eventMember() + "(this, value);\n}\n\n";
    return text;
}

std::string ServiceWriter::methodHandlerSource(const Action& action) const
{
    const std::string handler = _name + action.name + "MethodHandler";
    std::string text;
    text += handler + "::" + handler + "() = default;\n\n" + handler + "::~" + handler + "() = default;\n\n";
    text += "void " + handler + "::invoke(" + INVOKE_PARAMETERS + ")\n{\n";
    text += nameTable("    ", "names", action.name, argumentNames(action));
    text += "    // Set once the action has returned: from then on a failure can no\n"
            "    // longer be answered with a fault, as the reply may have begun.\n";
    text += "    bool drovik__called = false;\n    try\n    {\n";
    for (const auto& argument : action.arguments())
        text += "        " + argument.pType->localDefinition(argument.parameterName()) + "\n";
    text += "        deserializer.pushProperty(" + std::string(PROP_NAMESPACE) + ", " + _name +
            "Skeleton::DEFAULT_NS);\n";
    text += "        deserializer.deserializeMessageBegin(DROVIK__NAMES[0], " +
            messageType("MESSAGE_REQUEST") + ");\n";
    text += transferArguments("        ", action.in, 1, false, "deserializer");
    text += "        deserializer.deserializeMessageEnd(DROVIK__NAMES[0], " + messageType("MESSAGE_REQUEST") +
            ");\n";
    text += "        deserializer.popProperty(" + std::string(PROP_NAMESPACE) + ");\n";
    text += "        " + _name + "RemoteObject* pObject = dynamic_cast<" + _name +
            "RemoteObject*>(pRemoteObject.get());\n";
    text += "        if (!pObject)\n            throw Kivo::NullPointerException(\"" + _name +
            " remote object\");\n";
    text += "        pObject->" + action.methodName() + "(" + argumentList(action) + ");\n";
    text += "        drovik__called = true;\n";
    text += "        Kivo::Drovik::Serializer& serializer = transport.sendReply(" +
            messageType("MESSAGE_REPLY") + ");\n";
    text += "        serializer.pushProperty(" + std::string(PROP_NAMESPACE) + ", " + _name +
            "Skeleton::DEFAULT_NS);\n";
    text += replyName("        ", action);
    text += "        serializer.serializeMessageBegin(DROVIK__REPLY_NAME, " + messageType("MESSAGE_REPLY") +
            ");\n";
    text += transferArguments("        ", action.out, 1 + action.in.size(), true, "serializer");
    text +=
        "        serializer.serializeMessageEnd(DROVIK__REPLY_NAME, " + messageType("MESSAGE_REPLY") + ");\n";
    text += "        serializer.popProperty(" + std::string(PROP_NAMESPACE) + ");\n";
    text += "    }\n";
    text += "    catch (Kivo::Exception& exc)\n    {\n        if (!drovik__called)\n"
            "            transport.sendReply(" +
            messageType("MESSAGE_FAULT") + ").serializeFaultMessage(DROVIK__NAMES[0], exc);\n    }\n";
    text += "    catch (std::exception& exc)\n    {\n        if (!drovik__called)\n        {\n"
            "            Kivo::Drovik::Serializer& serializer = transport.sendReply(" +
            messageType("MESSAGE_FAULT") +
            ");\n"
            "            Kivo::Exception fault(exc.what(), 0);\n"
            "            serializer.serializeFaultMessage(DROVIK__NAMES[0], fault);\n        }\n    }\n";
    text += "    catch (...)\n    {\n        if (!drovik__called)\n        {\n"
            "            Kivo::Drovik::Serializer& serializer = transport.sendReply(" +
            messageType("MESSAGE_FAULT") +
            ");\n"
            "            Kivo::Exception fault(\"Unknown Exception\", 0);\n"
            "            serializer.serializeFaultMessage(DROVIK__NAMES[0], fault);\n        }\n    }\n";
    text += "}\n\n";
    return text;
}

std::string ServiceWriter::eventDispatcherSource() const
{
    const std::string d = _name + "EventDispatcher";
    const std::string ro = _name + "RemoteObject";
    std::string text;
    text += d + "::" + d + "(" + ro + "* pRemoteObject, const std::string& protocol)\n";
    text += "    : Kivo::Drovik::EventDispatcher(protocol), _pRemoteObject(pRemoteObject)\n{\n";
    text += eventHooks("_pRemoteObject->", d, "+=", true);
    text += "}\n\n" + d + "::~" + d + "()\n{\n";
    text += eventHooks("_pRemoteObject->", d, "-=", true);
    text += "}\n\n";
    text += "const std::string& " + d + "::drovik__typeId() const\n{\n    return I" + _name +
            "::drovik__typeId();\n}\n\n";
    for (const auto& variable : _service.variablesByName())
    {
        const std::string member = "event__" + variable.eventMember();
        const std::string type = variable.pType->cppType;
        text += "void " + d + "::" + member + "(const void* pSender, const " + type + "& value)\n{\n";
        text += "    if (!pSender)\n        return;\n";
        text += "    const std::string objectId(_pRemoteObject->drovik__objectId());\n";
        text += "    dispatch([objectId, value](Kivo::Drovik::Transport& transport)\n"
                "             { " +
                member + "Impl(transport, objectId, value); });\n}\n\n";
        text += "void " + d + "::" + member +
                "Impl(Kivo::Drovik::Transport& transport, const std::string& objectId,\n"
                "    const " +
                type + "& value)\n{\n";
        text += nameTable("    ", "names", variable.name, {"subscriberURI", "value"});
        text += "    const std::string& typeId = I" + _name + "::drovik__typeId();\n";
        text += "    Kivo::Drovik::Serializer& serializer =\n        transport.beginMessage(objectId, "
                "typeId, DROVIK__NAMES[0], " +
                messageType("MESSAGE_EVENT") + ");\n";
        text += "    serializer.pushProperty(" + std::string(PROP_NAMESPACE) + ", DEFAULT_NS);\n";
        text +=
            "    serializer.serializeMessageBegin(DROVIK__NAMES[0], " + messageType("MESSAGE_EVENT") + ");\n";
        text += "    Kivo::Drovik::ValueSerializer<" + type +
                ">::serialize(DROVIK__NAMES[2], value, serializer);\n";
        text +=
            "    serializer.serializeMessageEnd(DROVIK__NAMES[0], " + messageType("MESSAGE_EVENT") + ");\n";
        text += "    serializer.popProperty(" + std::string(PROP_NAMESPACE) + ");\n";
        text += "    transport.sendMessage(objectId, typeId, DROVIK__NAMES[0], " +
                messageType("MESSAGE_EVENT") + ");\n}\n\n";
    }
    return text;
}

std::string ServiceWriter::serverHelperSource() const
{
    const std::string h = _name + "ServerHelper";
    const std::string ro = _name + "RemoteObject";
    std::string text;
    text += h + "::" + h + "() : _pORB(&Kivo::Drovik::ORB::instance())\n{\n";
    text += "    _pORB->registerSkeleton(" + quoted(_name) + ", Kivo::AutoPtr<Kivo::Drovik::Skeleton>(new " +
            _name + "Skeleton));\n}\n\n";
    text += h + "::~" + h + "()\n{\n";
    text += "    // Runs at exit. The broker was made before this helper, so it is\n"
            "    // still there; whatever fails now has nobody left to tell.\n";
    text += "    try\n    {\n        _pORB->unregisterSkeleton(" + quoted(_name) + ", true);\n    }\n";
    text += "    catch (...)\n    {\n    }\n}\n\n";
    text += singletonInstance(h);
    text += "std::string " + h + "::registerObject(Kivo::SharedPtr<" + _name +
            "> pServiceObject, const std::string& oid,\n    const std::string& listenerId)\n{\n";
    text += "    Kivo::AutoPtr<" + ro + "> pRemoteObject(new " + ro + "(oid, pServiceObject));\n";
    text += "    return instance().registerObjectImpl(pRemoteObject, listenerId);\n}\n\n";
    text += "std::string " + h + "::registerRemoteObject(Kivo::AutoPtr<" + ro +
            "> pRemoteObject, const std::string& listenerId)\n{\n";
    text += "    return instance().registerObjectImpl(pRemoteObject, listenerId);\n}\n\n";
    if (_service.hasEvents())
        text += "void " + h +
                "::enableEvents(const std::string& uri, const std::string& protocol)\n{\n"
                "    instance().enableEventsImpl(uri, protocol);\n}\n\n";
    text += "void " + h +
            "::unregisterObject(const std::string& uri)\n{\n    instance().unregisterObjectImpl(uri);\n}\n\n";
    text += "std::string " + h + "::registerObjectImpl(Kivo::AutoPtr<" + ro +
            "> pRemoteObject, const std::string& listenerId)\n{\n";
    text += "    return _pORB->registerObject(Kivo::AutoPtr<Kivo::Drovik::RemoteObject>(pRemoteObject), "
            "listenerId);\n}\n\n";
    if (_service.hasEvents())
    {
        text += "void " + h + "::enableEventsImpl(const std::string& uri, const std::string& protocol)\n{\n";
        text += "    Kivo::AutoPtr<" + ro + "> pRemoteObject = _pORB->findObject(uri).cast<" + ro + ">();\n";
        text += "    if (!pRemoteObject)\n        throw Kivo::NotFoundException(\"remote object\", uri);\n";
        text += "    Kivo::AutoPtr<Kivo::Drovik::EventDispatcher> pDispatcher(new " + _name +
                "EventDispatcher(pRemoteObject.get(), protocol));\n";
        text += "    _pORB->registerEventDispatcher(uri, pDispatcher);\n}\n\n";
    }
    text += "void " + h +
            "::unregisterObjectImpl(const std::string& uri)\n{\n    _pORB->unregisterObject(uri);\n}\n\n";
    return text;
}

std::string ServiceWriter::clientHeader() const
{
    std::vector<std::string> includes = {include(""),
                                         "kivo/autoptr.h",
                                         "kivo/drovik/orb.h",
                                         "kivo/drovik/proxy.h",
                                         "kivo/drovik/proxyfactory.h",
                                         "<string>"};
    if (_service.hasEvents())
    {
        includes.push_back("kivo/drovik/deserializer.h");
        includes.push_back("kivo/drovik/eventlistener.h");
        includes.push_back("kivo/drovik/eventsubscriber.h");
        includes.push_back("kivo/drovik/methodhandler.h");
        includes.push_back("kivo/drovik/servertransport.h");
        includes.push_back("kivo/mutex.h");
        includes.push_back("<functional>");
    }
    const std::string p = _name + "Proxy";
    const std::string sub = _name + "EventSubscriber";
    std::string text = head(_lower + "client", true, includes);
    if (_service.hasEvents())
    {
        text += "class " + p + ";\n\n";
        text += "// Receives the events of one " + _name +
                " subscription and fires them on the\n"
                "// proxy's events, one method handler per state variable.\n";
        text += "class " + sub + " : public Kivo::Drovik::EventSubscriber\n{\npublic:\n";
        text += "    // uri: where the subscription goes; the proxy is not owned.\n";
        text += "    " + sub + "(const std::string& uri, " + p + "* pProxy);\n";
        text += "    ~" + sub + "() override;\n\n";
        text += "    virtual const std::string& drovik__typeId() const;\n\n";
        text += "    // Cuts the link to the proxy, waiting for an event being fired on\n"
                "    // it; later events reach nobody. The proxy detaches before it goes.\n";
        text += "    void detach();\n";
        text += "    // Calls fire with the proxy unless detached; the proxy stays while it runs.\n";
        text += "    void withProxy(const std::function<void(" + p + "&)>& fire);\n\n";
        text += "    static const std::string DEFAULT_NS;\n\n";
        text += "private:\n    Kivo::Mutex _mutex;\n    " + p + "* _pProxy;\n};\n\n";
        for (const auto& variable : _service.variablesByName())
        {
            const std::string h = _name + "Event__" + variable.eventMember() + "MethodHandler";
            text += "// Reads a " + quoted(variable.name) + " event and fires " + variable.eventMember() +
                    " on the proxy.\n";
            text += "class " + h + " : public Kivo::Drovik::MethodHandler\n{\npublic:\n";
            text += "    explicit " + h + "(" + sub + "* pSubscriber);\n    ~" + h + "() override;\n\n";
            text += "    void invoke(" + std::string(INVOKE_PARAMETERS) + ") override;\n\n";
            text += "private:\n    " + sub + "* _pSubscriber;\n};\n\n";
        }
    }
    text += "// Calls the " + _name +
            " actions of a remote object: each action is one\n"
            "// request and its reply on the proxy's transport. Calls on one proxy come\n"
            "// from one thread at a time: a call entered while another thread's is in\n"
            "// progress throws DrovikException.\n";
    text += "class " + p + " : public I" + _name + ", public Kivo::Drovik::Proxy\n{\npublic:\n";
    text += "    explicit " + p + "(const std::string& oid);\n";
    text += "    ~" + p + "() override;\n\n";
    text += interfaceOperations("    ", " override", true);
    text += "    const std::string& drovik__typeId() const override;\n\nprivate:\n";
    if (_service.hasEvents())
        text += "    Kivo::AutoPtr<Kivo::Drovik::EventListener> _pEventListener;\n"
                "    Kivo::AutoPtr<" +
                sub + "> _pEventSubscriber;\n\n";
    text += "    static const std::string DEFAULT_NS;\n};\n\n";

    const std::string f = _name + "ProxyFactory";
    text += "// Lets the broker make " + p + " objects.\n";
    text += "class " + f + " : public Kivo::Drovik::ProxyFactory\n{\npublic:\n";
    text += "    " + f + "();\n    ~" + f + "() override;\n\n";
    text += "    Kivo::Drovik::Proxy* createProxy(const std::string& oid) const override;\n};\n\n";

    const std::string h = _name + "ClientHelper";
    text += "// Finds " + _name +
            " objects by URI: the object itself when it is\n"
            "// registered in this process, otherwise a connected proxy. The first use\n"
            "// registers the proxy factory with the broker, for good.\n";
    text += "class " + h + "\n{\npublic:\n";
    text += "    // A URI of the broker's form: protocol, type id and object id come\n"
            "    // from its path. Null when the object is no " +
            _name + ".\n";
    text += "    static Kivo::AutoPtr<I" + _name + "> find(const std::string& uri);\n";
    text += "    // Any URI, such as a device's control URL, reached through protocol.\n";
    text += "    static Kivo::AutoPtr<I" + _name +
            "> find(const std::string& uri, const std::string& protocol);\n\n";
    text += singletonDeclarations(h);
    text += "    Kivo::AutoPtr<I" + _name + "> findImpl(const std::string& uri);\n";
    text += "    Kivo::AutoPtr<I" + _name +
            "> findImpl(const std::string& uri, const std::string& protocol);\n\n";
    text += "    Kivo::Drovik::ORB* _pORB;\n};\n\n";
    return text + tail(_lower + "client", true);
}

std::string ServiceWriter::clientSource() const
{
    std::vector<std::string> includes = {include("client"),
                                         "kivo/drovik/deserializer.h",
                                         "kivo/drovik/serializer.h",
                                         "kivo/drovik/serializerbase.h",
                                         "kivo/drovik/staticinitguard.h",
                                         "kivo/drovik/transport.h",
                                         "kivo/drovik/valuedeserializer.h",
                                         "kivo/drovik/valueserializer.h"};
    if (_service.hasEvents())
        includes.push_back("kivo/drovik/drovikexception.h");
    const std::string p = _name + "Proxy";
    const std::string sub = _name + "EventSubscriber";
    std::string text = head(_lower + "client", false, includes);
    text += "const std::string " + p + "::DEFAULT_NS(" + quoted(_service.serviceType) + ");\n";
    if (_service.hasEvents())
        text += "const std::string " + sub + "::DEFAULT_NS(" + quoted(_service.serviceType) + ");\n";
    text += "\nnamespace\n{\n\n";
    text += "// Ends a request that failed on its way, so the transport takes the next\n"
            "// one; the failure that brought us here is the one the caller gets.\n";
    text += "void endFailedRequest(Kivo::Drovik::Transport& transport)\n{\n    try\n    {\n"
            "        transport.endRequest();\n    }\n    catch (...)\n    {\n    }\n}\n\n} // namespace\n\n";

    if (_service.hasEvents())
    {
        text += sub + "::" + sub + "(const std::string& uri, " + p + "* pProxy)\n";
        text += "    : Kivo::Drovik::EventSubscriber(uri), _pProxy(pProxy)\n{\n";
        for (const auto& variable : _service.variablesByName())
            text += "    addMethodHandler(" + quoted(variable.name) +
                    ",\n        Kivo::AutoPtr<Kivo::Drovik::MethodHandler>(new " + _name + "Event__" +
                    variable.eventMember() + "MethodHandler(this)));\n";
        text += "}\n\n" + sub + "::~" + sub + "() = default;\n\n";
        text += "const std::string& " + sub + "::drovik__typeId() const\n{\n    return I" + _name +
                "::drovik__typeId();\n}\n\n";
        text += "void " + sub +
                "::detach()\n{\n    Kivo::Mutex::ScopedLock lock(_mutex);\n    _pProxy = nullptr;\n}\n\n";
        text += "void " + sub + "::withProxy(const std::function<void(" + p + "&)>& fire)\n{\n";
        text += "    Kivo::Mutex::ScopedLock lock(_mutex);\n    if (_pProxy)\n        fire(*_pProxy);\n}\n\n";
        for (const auto& variable : _service.variablesByName())
            text += eventHandlerSource(variable);
    }

    text += p + "::" + p + "(const std::string& oid) : Kivo::Drovik::Proxy(oid)\n{\n}\n\n";
    text += p + "::~" + p + "()\n{\n";
    if (_service.hasEvents())
    {
        text += "    if (_pEventListener)\n    {\n";
        text += "        _pEventSubscriber->detach();\n";
        text +=
            "        try\n        {\n            _pEventListener->unsubscribeFromEvents(\n"
            "                Kivo::AutoPtr<Kivo::Drovik::EventSubscriber>(_pEventSubscriber));\n        }\n";
        text += "        catch (...)\n        {\n            // A destructor cannot report it; the "
                "subscription runs out.\n        }\n    }\n";
    }
    text += "}\n\n";
    for (const auto& action : _service.actionsByMethod())
        text += proxyMethodSource(action);
    if (_service.hasEvents())
    {
        text += "void " + p + "::" + std::string(ENABLE_EVENTS).substr(5) + "\n{\n";
        text += "    if (enable == !_pEventListener.isNull())\n        return;\n";
        text += "    Kivo::AutoPtr<Kivo::Drovik::EventListener> pEventListener = "
                "pListener.cast<Kivo::Drovik::EventListener>();\n";
        text += "    if (!pEventListener)\n        throw Kivo::Drovik::DrovikException(\"Listener is not an "
                "EventListener\", 0);\n";
        text += "    if (enable)\n    {\n";
        text += "        const Kivo::URI& eventURI = drovik__getEventURI().empty() ? drovik__getURI() : "
                "drovik__getEventURI();\n";
        text +=
            "        Kivo::AutoPtr<" + sub + "> pSubscriber(new " + sub + "(eventURI.toString(), this));\n";
        text += "        try\n        {\n            "
                "pEventListener->subscribeToEvents(Kivo::AutoPtr<Kivo::Drovik::EventSubscriber>(pSubscriber))"
                ";\n        }\n";
        text += "        catch (...)\n        {\n            // Events stay off; the listener may have kept "
                "the subscriber.\n"
                "            pSubscriber->detach();\n            throw;\n        }\n";
        text +=
            "        _pEventSubscriber = pSubscriber;\n        _pEventListener = pEventListener;\n    }\n";
        text += "    else\n    {\n";
        text += "        if (pEventListener.get() != _pEventListener.get())\n"
                "            throw Kivo::Drovik::DrovikException(\"EventListener mismatch\", 0);\n";
        text += "        // Events are off from here on, also when unsubscribing fails.\n";
        text += "        Kivo::AutoPtr<" + sub + "> pSubscriber(_pEventSubscriber);\n";
        text += "        _pEventSubscriber = Kivo::AutoPtr<" + sub + ">();\n";
        text += "        _pEventListener = Kivo::AutoPtr<Kivo::Drovik::EventListener>();\n";
        text += "        pSubscriber->detach();\n";
        text += "        "
                "pEventListener->unsubscribeFromEvents(Kivo::AutoPtr<Kivo::Drovik::EventSubscriber>("
                "pSubscriber));\n    }\n}\n\n";
    }
    text += "const std::string& " + p + "::drovik__typeId() const\n{\n    return I" + _name +
            "::drovik__typeId();\n}\n\n";

    const std::string f = _name + "ProxyFactory";
    text += f + "::" + f + "() = default;\n\n" + f + "::~" + f + "() = default;\n\n";
    text += "Kivo::Drovik::Proxy* " + f + "::createProxy(const std::string& oid) const\n{\n    return new " +
            p + "(oid);\n}\n\n";

    const std::string h = _name + "ClientHelper";
    text += h + "::" + h + "() : _pORB(&Kivo::Drovik::ORB::instance())\n{\n";
    text += "    _pORB->registerProxyFactory(" + quoted(_name) +
            ", Kivo::AutoPtr<Kivo::Drovik::ProxyFactory>(new " + f + "));\n}\n\n";
    text += h + "::~" + h + "() = default;\n\n";
    text += singletonInstance(h);
    text += "Kivo::AutoPtr<I" + _name + "> " + h +
            "::find(const std::string& uri)\n{\n    return instance().findImpl(uri);\n}\n\n";
    text += "Kivo::AutoPtr<I" + _name + "> " + h +
            "::find(const std::string& uri, const std::string& protocol)\n{\n"
            "    return instance().findImpl(uri, protocol);\n}\n\n";
    text += "Kivo::AutoPtr<I" + _name + "> " + h +
            "::findImpl(const std::string& uri)\n{\n"
            "    return _pORB->findObject(uri).cast<I" +
            _name + ">();\n}\n\n";
    text += "Kivo::AutoPtr<I" + _name + "> " + h +
            "::findImpl(const std::string& uri, const std::string& protocol)\n{\n"
            "    return _pORB->findObject(uri, I" +
            _name + "::drovik__typeId(), protocol).cast<I" + _name + ">();\n}\n\n";
    return text + tail(_lower + "client", false);
}

std::string ServiceWriter::proxyMethodSource(const Action& action) const
{
    const std::string p = _name + "Proxy";
    std::string text = "void " + p + "::" + action.methodName() + "(" + parameterList(action) + ")\n{\n";
    text += nameTable("    ", "names", action.name, argumentNames(action));
    text += "    const Kivo::Drovik::Proxy::CallScope call(*this);\n";
    text += "    Kivo::Drovik::Transport& transport = drovik__transport();\n";
    text += "    transport.setAttribute(" + std::string(PROP_NAMESPACE) + ", DEFAULT_NS);\n";
    text += "    try\n    {\n";
    text += "        Kivo::Drovik::Serializer& serializer =\n            "
            "transport.beginRequest(drovik__objectId(), drovik__typeId(), DROVIK__NAMES[0], " +
            messageType("MESSAGE_REQUEST") + ");\n";
    text += "        serializer.pushProperty(" + std::string(PROP_NAMESPACE) + ", DEFAULT_NS);\n";
    text += "        serializer.serializeMessageBegin(DROVIK__NAMES[0], " + messageType("MESSAGE_REQUEST") +
            ");\n";
    text += transferArguments("        ", action.in, 1, true, "serializer");
    text +=
        "        serializer.serializeMessageEnd(DROVIK__NAMES[0], " + messageType("MESSAGE_REQUEST") + ");\n";
    text += "        serializer.popProperty(" + std::string(PROP_NAMESPACE) + ");\n";
    text += "        Kivo::Drovik::Deserializer& deserializer =\n            "
            "transport.sendRequest(drovik__objectId(), drovik__typeId(), DROVIK__NAMES[0], " +
            messageType("MESSAGE_REQUEST") + ");\n";
    text += "        deserializer.pushProperty(" + std::string(PROP_NAMESPACE) + ", DEFAULT_NS);\n";
    text += replyName("        ", action);
    text += "        deserializer.deserializeMessageBegin(DROVIK__REPLY_NAME, " +
            messageType("MESSAGE_REPLY") + ");\n";
    text += transferArguments("        ", action.out, 1 + action.in.size(), false, "deserializer");
    text += "        deserializer.deserializeMessageEnd(DROVIK__REPLY_NAME, " + messageType("MESSAGE_REPLY") +
            ");\n";
    text += "        deserializer.popProperty(" + std::string(PROP_NAMESPACE) + ");\n";
    text += "    }\n    catch (...)\n    {\n        endFailedRequest(transport);\n        throw;\n    }\n";
    text += "    transport.endRequest();\n}\n\n";
    return text;
}

std::string ServiceWriter::eventHandlerSource(const StateVariable& variable) const
{
    const std::string h = _name + "Event__" + variable.eventMember() + "MethodHandler";
    const std::string sub = _name + "EventSubscriber";
    const std::string type = variable.pType->cppType;
    std::string text;
    text += h + "::" + h + "(" + sub + "* pSubscriber) : _pSubscriber(pSubscriber)\n{\n}\n\n";
    text += h + "::~" + h + "() = default;\n\n";
    text += "void " + h +
            "::invoke(Kivo::Drovik::ServerTransport&, Kivo::Drovik::Deserializer& deserializer,\n"
            "    Kivo::AutoPtr<Kivo::Drovik::RemoteObject>)\n{\n";
    text += nameTable("    ", "names", variable.name, {"value"});
    text += "    " + variable.pType->localDefinition("value") + "\n";
    text +=
        "    deserializer.deserializeMessageBegin(DROVIK__NAMES[0], " + messageType("MESSAGE_EVENT") + ");\n";
    text += "    Kivo::Drovik::ValueDeserializer<" + type +
            ">::deserialize(DROVIK__NAMES[1], true, deserializer, value);\n";
    text +=
        "    deserializer.deserializeMessageEnd(DROVIK__NAMES[0], " + messageType("MESSAGE_EVENT") + ");\n";
    text += "    _pSubscriber->withProxy(\n        [&value](" + _name + "Proxy& proxy)\n        {\n";
    text += "            try\n            {\n                proxy." + variable.eventMember() +
            "(nullptr, value);\n            }\n";
    text += "            catch (...)\n            {\n                // The application's failure is not the "
            "sender's.\n            }\n        });\n}\n\n";
    return text;
}

} // namespace Devices
} // namespace Kivo
