// Writes the server side of a service: the remote object that wraps the
// device's service object, the skeleton and one method handler per action,
// the event dispatcher, and the server helper that puts objects on the
// network.

#include "servicewriter.h"

#include "servicewritertext.h"

namespace Kivo
{
namespace Devices
{

using namespace ServiceText;

// Appends the classes so that a name is known where it is used: the remote object comes before the
// dispatcher and the helper, which name it in their signatures. Event members hang on hasEvents(),
// and serverSource and the methods it calls ask the same question, so both sides have to change
// together.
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
    // Being both the service interface and a RemoteObject lets the object be registered with the
    // broker and also be found by a client in the same process through a cast to the interface,
    // without a proxy in between.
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
        // These relays take the value alone, while the dispatcher's methods of the same names also
        // take the sender. The last argument of eventHooks, false for this class and true for the
        // dispatcher, goes with that difference.
        for (const auto& variable : _service.variablesByName())
            text += "    void event__" + variable.eventMember() + "(const " + variable.pType->cppType +
                    "& value);\n";
    }
    // The shared pointer keeps the service object alive as long as the remote object, whose
    // destructor still has to unhook its events from it.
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
        // The senders are static and get transport, object id and value as parameters, so that a
        // message written after the event method has returned needs neither the dispatcher's
        // members nor the remote object.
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
    // The static functions above forward to the Impl methods through instance(), so the skeleton
    // is registered before the first object is.
    text += "    std::string registerObjectImpl(Kivo::AutoPtr<" + ro +
            "> pRemoteObject, const std::string& listenerId);\n";
    if (_service.hasEvents())
        text += "    void enableEventsImpl(const std::string& uri, const std::string& protocol);\n";
    text += "    void unregisterObjectImpl(const std::string& uri);\n\n";
    text += "    Kivo::Drovik::ORB* _pORB;\n};\n\n";
    return text + tail(_lower + "server", true);
}

// Puts the source together from the four methods that follow; the skeleton is written here
// directly, being little more than a list of handlers. In the generated code a request goes from
// the skeleton's handler to the remote object and on to the service object. An event goes the
// other way: service object, remote object, dispatcher, transport.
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

// Writes the wrapper between broker and service object: actions pass straight through to the
// service object, and its events come back through the relays. An exception from the service
// object is not caught here; the method handler turns it into a fault.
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
    // This text must follow the null check, as the hooks go through the pointer. When the check
    // throws, the constructor has not finished, so the destructor does not run and its unhooking
    // cannot meet the empty pointer.
    text += eventHooks("_pServiceObject->", ro, "+=", false);
    text += "}\n\n" + ro + "::~" + ro + "()\n{\n";
    // Mirrors the constructor's hooks. The service object is shared and may live on after this
    // wrapper; a hook left behind would then call into a destroyed object.
    text += eventHooks("_pServiceObject->", ro, "-=", false);
    text += "}\n\n";
    for (const auto& action : _service.actionsByMethod())
        text += "void " + ro + "::" + action.methodName() + "(" + parameterList(action) +
                ")\n{\n    _pServiceObject->" + action.methodName() + "(" + argumentList(action) +
                ");\n}\n\n";
    // The body is empty because subscribing belongs to the client's proxy; on this side events
    // start when enableEvents registers a dispatcher.
    if (_service.hasEvents())
        text +=
            "void " + ro + "::drovik__enableEvents(Kivo::AutoPtr<Kivo::Drovik::Listener>, bool)\n{\n}\n\n";
    text += "const std::string& " + ro + "::drovik__typeId() const\n{\n    return I" + _name +
            "::drovik__typeId();\n}\n\n";
    // The relay fires the remote object's own event of the same name with this as sender. That
    // sender matters: the dispatcher drops events whose sender is null, so passing null here would
    // keep them off the network.
    for (const auto& variable : _service.variablesByName())
        text += "void " + ro + "::event__" + variable.eventMember() + "(const " + variable.pType->cppType +
                "& value)\n{\n    " + variable.eventMember() + "(this, value);\n}\n\n";
    return text;
}

// Writes invoke, which reads the inputs, calls the remote object and writes the outputs. Names use
// the proxy's layout: action at 0, then inputs, then outputs. For two inputs and one output,
// reading starts at 1 and writing at 1 + 2 = 3. proxyMethodSource counts the same way, so change
// both together.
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
    // Inputs and outputs alike become locals before anything is read: the inputs are filled from
    // the message, the outputs by the call, which gets them through argumentList.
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
    // dynamic_cast gives null both for an empty pointer and for an object of another type. The
    // throw lies inside the try with the flag still false, so the sender gets a fault instead of
    // no answer.
    text += "        " + _name + "RemoteObject* pObject = dynamic_cast<" + _name +
            "RemoteObject*>(pRemoteObject.get());\n";
    text += "        if (!pObject)\n            throw Kivo::NullPointerException(\"" + _name +
            " remote object\");\n";
    text += "        pObject->" + action.methodName() + "(" + argumentList(action) + ");\n";
    // The flag turns between the call and sendReply. If the service object throws, it is still
    // false and a fault goes out. If writing an output throws after sendReply, it is true, the
    // catch blocks do nothing and invoke returns normally. Moving it below the writing of the
    // reply would allow a fault on a transport that has already begun its answer.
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
    // The order of the catch blocks decides what the sender learns. A Kivo::Exception is passed to
    // the fault as it is; another std::exception is wrapped and keeps its what() text; anything
    // else becomes "Unknown Exception". A failure while sending a fault is not caught by the
    // neighbouring blocks and leaves invoke.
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
    // Unhooking goes through the raw pointer, so destroying the remote object first would make
    // these lines use freed memory. Leaving the hooks in place instead would let the object fire
    // into a dead dispatcher.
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
        // Id and value are captured by copy since the lambda can run after this method has
        // returned, as with events fired while a request is being served. By then the caller's
        // value may be gone.
        text += "    const std::string objectId(_pRemoteObject->drovik__objectId());\n";
        text += "    dispatch([objectId, value](Kivo::Drovik::Transport& transport)\n"
                "             { " +
                member + "Impl(transport, objectId, value); });\n}\n\n";
        text += "void " + d + "::" + member +
                "Impl(Kivo::Drovik::Transport& transport, const std::string& objectId,\n"
                "    const " +
                type + "& value)\n{\n";
        // The table is longer than the one in eventHandlerSource: the variable is at 0,
        // "subscriberURI" at 1 and "value" at 2. The value is therefore written with index 2 here
        // and read with index 1 there, both times under the name "value". Index 1 is not used in
        // the message written below.
        text += nameTable("    ", "names", variable.name, {"subscriberURI", "value"});
        text += "    const std::string& typeId = I" + _name + "::drovik__typeId();\n";
        // Opens a one-way message: unlike a request it has no reply to read, and it goes out once
        // sendMessage is called with the same id, type, name and kind.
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
    // Fetching the broker in the initialiser list completes its construction before the helper's,
    // and objects of static lifetime are destroyed in reverse order; the destructor relies on that
    // when it uses _pORB.
    text += h + "::" + h + "() : _pORB(&Kivo::Drovik::ORB::instance())\n{\n";
    text += "    _pORB->registerSkeleton(" + quoted(_name) + ", Kivo::AutoPtr<Kivo::Drovik::Skeleton>(new " +
            _name + "Skeleton));\n}\n\n";
    text += h + "::~" + h + "()\n{\n";
    text += "    // Runs at exit. The broker was made before this helper, so it is\n"
            "    // still there; whatever fails now has nobody left to tell.\n";
    // Destructors do not let exceptions out by default: one thrown by unregisterSkeleton would end
    // the program, hence the empty catch.
    text += "    try\n    {\n        _pORB->unregisterSkeleton(" + quoted(_name) + ", true);\n    }\n";
    text += "    catch (...)\n    {\n    }\n}\n\n";
    text += singletonInstance(h);
    text += "std::string " + h + "::registerObject(Kivo::SharedPtr<" + _name +
            "> pServiceObject, const std::string& oid,\n    const std::string& listenerId)\n{\n";
    // The remote object is built before instance() is called, so for a service with events an
    // empty service object throws before this call has touched the broker.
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
        // findObject can also yield a proxy for an object elsewhere. A proxy is not of the remote
        // object class, so the cast gives null and the caller gets NotFoundException: events have
        // to be switched on in the process that registered the object.
        text += "    Kivo::AutoPtr<" + ro + "> pRemoteObject = _pORB->findObject(uri).cast<" + ro + ">();\n";
        text += "    if (!pRemoteObject)\n        throw Kivo::NotFoundException(\"remote object\", uri);\n";
        // The dispatcher gets the bare pointer, and the local AutoPtr ends with this method.
        // Neither keeps the object alive afterwards, so the dispatcher depends on the object
        // staying registered or being held by someone else.
        text += "    Kivo::AutoPtr<Kivo::Drovik::EventDispatcher> pDispatcher(new " + _name +
                "EventDispatcher(pRemoteObject.get(), protocol));\n";
        text += "    _pORB->registerEventDispatcher(uri, pDispatcher);\n}\n\n";
    }
    // Takes out the one object; the skeleton stays registered until the helper is destroyed, ready
    // for further objects.
    text += "void " + h +
            "::unregisterObjectImpl(const std::string& uri)\n{\n    _pORB->unregisterObject(uri);\n}\n\n";
    return text;
}

} // namespace Devices
} // namespace Kivo
