// Writes the client side of a service: the proxy with one request and
// reply per action, the event subscriber and its method handlers, the proxy
// factory and the client helper that finds objects by URI.

#include "servicewriter.h"

#include "servicewritertext.h"

namespace Kivo
{
namespace Devices
{

using namespace ServiceText;

// Appends the header in the order C++ needs: subscriber, event handlers, proxy, factory, helper.
// The event parts hang on hasEvents(), and clientSource asks the same question before defining
// them. A part added under that condition in one method needs it in the other too, or the
// generated code declares members without bodies or defines undeclared ones.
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
        // The subscriber and the proxy refer to each other. The subscriber comes first and uses
        // the proxy just as a pointer, a reference and a template argument, for which this forward
        // declaration is enough; the proxy class further down can then hold an AutoPtr to a
        // complete subscriber.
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
        // The mutex guards the proxy pointer: detach clears it and withProxy tests and uses it,
        // both under the lock. New generated code that reads _pProxy has to take the lock too, or
        // it may use a proxy that is being destroyed.
        text += "private:\n    Kivo::Mutex _mutex;\n    " + p + "* _pProxy;\n};\n\n";
        for (const auto& variable : _service.variablesByName())
        {
            // The class name is put together again in clientSource and eventHandlerSource, so the
            // three must stay alike. With _name Lamp and an event member statusChanged, it is
            // LampEvent__statusChangedMethodHandler.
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
    // The last argument is true here and false in serverHeader, which writes the event switch
    // itself. clientSource defines that switch for the proxy and this class gets no other
    // declaration for it, so it has to come out of this call.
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
    // The service type serves as the message namespace: the proxy methods set it on the transport
    // and push it on the serializer and the deserializer.
    text += "const std::string " + p + "::DEFAULT_NS(" + quoted(_service.serviceType) + ");\n";
    if (_service.hasEvents())
        text += "const std::string " + sub + "::DEFAULT_NS(" + quoted(_service.serviceType) + ");\n";
    text += "\nnamespace\n{\n\n";
    text += "// Ends a request that failed on its way, so the transport takes the next\n"
            "// one; the failure that brought us here is the one the caller gets.\n";
    // The empty catch matters because this runs inside the catch block of a proxy method, just
    // before it rethrows: an exception out of endRequest would take the place of the first one.
    // The unnamed namespace lets several generated clients be linked into one program without
    // their copies clashing.
    text += "void endFailedRequest(Kivo::Drovik::Transport& transport)\n{\n    try\n    {\n"
            "        transport.endRequest();\n    }\n    catch (...)\n    {\n    }\n}\n\n} // namespace\n\n";

    if (_service.hasEvents())
    {
        text += sub + "::" + sub + "(const std::string& uri, " + p + "* pProxy)\n";
        text += "    : Kivo::Drovik::EventSubscriber(uri), _pProxy(pProxy)\n{\n";
        // Handlers are registered under the state variable's own name, the same string
        // eventHandlerSource puts at index 0 of its name table. Passing this from the constructor
        // works because the generated handler constructors do no more than store the pointer.
        for (const auto& variable : _service.variablesByName())
            text += "    addMethodHandler(" + quoted(variable.name) +
                    ",\n        Kivo::AutoPtr<Kivo::Drovik::MethodHandler>(new " + _name + "Event__" +
                    variable.eventMember() + "MethodHandler(this)));\n";
        text += "}\n\n" + sub + "::~" + sub + "() = default;\n\n";
        text += "const std::string& " + sub + "::drovik__typeId() const\n{\n    return I" + _name +
                "::drovik__typeId();\n}\n\n";
        // Since withProxy holds the same mutex while it runs the callback, a detach from another
        // thread returns after a running callback has finished, and a later withProxy finds null
        // and does nothing.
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
        // The order counts here. Detaching first means that even if unsubscribing throws and the
        // listener still holds the subscriber, its events no longer reach the proxy being
        // destroyed. The catch is needed because an exception leaving a destructor ends the
        // program.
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
        // ENABLE_EVENTS is a whole declaration, starting with its return type. substr(5) drops the
        // five characters of "void " so that the class name can go between type and function; a
        // changed return type would need another count. The names enable and pListener used in the
        // body come from that same constant.
        text += "void " + p + "::" + std::string(ENABLE_EVENTS).substr(5) + "\n{\n";
        // Goes on just for a real change. Switching on with a listener already set compares true
        // with true and returns; switching off with none compares false with false and returns. As
        // this precedes the cast, a repeated call with the wrong kind of listener is ignored
        // rather than answered with an exception.
        text += "    if (enable == !_pEventListener.isNull())\n        return;\n";
        text += "    Kivo::AutoPtr<Kivo::Drovik::EventListener> pEventListener = "
                "pListener.cast<Kivo::Drovik::EventListener>();\n";
        text += "    if (!pEventListener)\n        throw Kivo::Drovik::DrovikException(\"Listener is not an "
                "EventListener\", 0);\n";
        text += "    if (enable)\n    {\n";
        text += "        const Kivo::URI& eventURI = drovik__getEventURI().empty() ? drovik__getURI() : "
                "drovik__getEventURI();\n";
        // The subscriber stays in a local until subscribeToEvents has succeeded. If that throws,
        // both members are still null, so events count as off and a later call can try again.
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
        // Unsubscribing has to go to the listener that took the subscription, so the pointers are
        // compared, and a mismatch throws before anything has changed.
        text += "        if (pEventListener.get() != _pEventListener.get())\n"
                "            throw Kivo::Drovik::DrovikException(\"EventListener mismatch\", 0);\n";
        text += "        // Events are off from here on, also when unsubscribing fails.\n";
        // The local keeps the subscriber alive once the member is cleared, for detach and
        // unsubscribeFromEvents still need it. With the members already null, an exception from
        // unsubscribing leaves the proxy ready to be switched on again.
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
    // The factory goes under the plain service name, the same string serverHelperSource uses for
    // the skeleton. As this happens in the constructor, and both find functions go through
    // instance(), the factory is in place before the first lookup.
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

// Writes one action as a synchronous exchange: begin the request, write the inputs, send, read the
// outputs from the reply, end the request. Names come from one table: index 0 is the action, then
// the inputs, then the outputs. With two inputs and one output, the inputs sit at 1 and 2 and the
// output at 1 + 2 = 3, so the order of argumentNames must agree with the start indexes below.
std::string ServiceWriter::proxyMethodSource(const Action& action) const
{
    const std::string p = _name + "Proxy";
    std::string text = "void " + p + "::" + action.methodName() + "(" + parameterList(action) + ")\n{\n";
    text += nameTable("    ", "names", action.name, argumentNames(action));
    text += "    const Kivo::Drovik::Proxy::CallScope call(*this);\n";
    text += "    Kivo::Drovik::Transport& transport = drovik__transport();\n";
    text += "    transport.setAttribute(" + std::string(PROP_NAMESPACE) + ", DEFAULT_NS);\n";
    // beginRequest is inside the try, so from there on a failure ends the request before it goes
    // up to the caller. setAttribute stays outside, as no request has been started yet.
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
    // Standing after the try block, this call is not followed by a second endRequest when it
    // throws itself.
    text += "    transport.endRequest();\n}\n\n";
    return text;
}

// Writes the handler's constructor, destructor and invoke. invoke reads the whole message into a
// local before it fires anything, so an exception while reading leaves the method without an event
// reaching the proxy. The name table has the variable at index 0 and "value" at index 1.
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
    // The lambda can capture value by reference because withProxy runs it before returning. The
    // catch inside it takes in failures of the event's receivers; failures from reading the
    // message happened earlier and go up to the caller of invoke. The sender argument is null, so
    // receivers cannot tell the proxy from it.
    text += "    _pSubscriber->withProxy(\n        [&value](" + _name + "Proxy& proxy)\n        {\n";
    text += "            try\n            {\n                proxy." + variable.eventMember() +
            "(nullptr, value);\n            }\n";
    text += "            catch (...)\n            {\n                // The application's failure is not the "
            "sender's.\n            }\n        });\n}\n\n";
    return text;
}

} // namespace Devices
} // namespace Kivo
