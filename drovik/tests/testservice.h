#ifndef KIVO_DROVIK_TESTS_TESTSERVICE_H
#define KIVO_DROVIK_TESTS_TESTSERVICE_H

// A small hand-written service with everything the code generator would
// make for it (interface, proxy, proxy factory, remote object, skeleton,
// method handlers), and an in-process transport that carries binary
// messages through byte strings, so the core can be tested end to end.

#include "kivo/atomiccounter.h"
#include "kivo/drovik/binarydeserializer.h"
#include "kivo/drovik/binaryserializer.h"
#include "kivo/drovik/eventlistener.h"
#include "kivo/drovik/methodhandler.h"
#include "kivo/drovik/proxy.h"
#include "kivo/drovik/proxyfactory.h"
#include "kivo/drovik/remoteobject.h"
#include "kivo/drovik/servertransport.h"
#include "kivo/drovik/skeleton.h"
#include "kivo/drovik/transport.h"
#include "kivo/drovik/transportfactory.h"

#include <functional>
#include <sstream>
#include <string>

namespace Kivo
{
namespace Drovik
{
namespace Test
{

// The service interface.
class Calculator : public virtual Kivo::RefCountedObject
{
public:
    static const std::string TYPE_ID;

    virtual Kivo::Int32 add(Kivo::Int32 a, Kivo::Int32 b) = 0;
    // Throws InvalidArgumentException for a zero divisor.
    virtual Kivo::Int32 divide(Kivo::Int32 a, Kivo::Int32 b) = 0;
};

// The remote object wrapping the service's implementation (here: itself).
class CalculatorRemoteObject : public Calculator, public RemoteObject
{
public:
    explicit CalculatorRemoteObject(const std::string& oid) : RemoteObject(oid) {}

    const std::string& drovik__typeId() const override { return TYPE_ID; }
    Kivo::Int32 add(Kivo::Int32 a, Kivo::Int32 b) override;
    Kivo::Int32 divide(Kivo::Int32 a, Kivo::Int32 b) override;

    Kivo::AtomicCounter calls;
};

// The proxy: each method writes a request and reads the reply.
class CalculatorProxy : public Calculator, public Proxy
{
public:
    explicit CalculatorProxy(const std::string& oid) : Proxy(oid) {}

    const std::string& drovik__typeId() const override { return TYPE_ID; }
    Kivo::Int32 add(Kivo::Int32 a, Kivo::Int32 b) override;
    Kivo::Int32 divide(Kivo::Int32 a, Kivo::Int32 b) override;

private:
    // The names are made once, as generated code makes them.
    Kivo::Int32 call(const std::string& method, const std::string& replyName, Kivo::Int32 a, Kivo::Int32 b);
};

class CalculatorProxyFactory : public ProxyFactory
{
public:
    Proxy* createProxy(const std::string& oid) const override { return new CalculatorProxy(oid); }
};

// Reads (a, b), calls the object through op, replies with the result or a fault.
class CalculatorMethodHandler : public MethodHandler
{
public:
    using Operation = std::function<Kivo::Int32(Calculator&, Kivo::Int32, Kivo::Int32)>;

    CalculatorMethodHandler(const std::string& method, Operation op)
        : _method(method), _replyName(method + "Reply"), _op(op)
    {
    }

    void invoke(ServerTransport& transport, Deserializer& deserializer,
                Kivo::AutoPtr<RemoteObject> pRemoteObject) override;

private:
    std::string _method;
    std::string _replyName;
    Operation _op;
};

class CalculatorSkeleton : public Skeleton
{
public:
    CalculatorSkeleton();

    // Lets a test try a second registration under a taken name.
    void addHandler(const std::string& name, Kivo::AutoPtr<MethodHandler> pHandler)
    {
        addMethodHandler(name, pHandler);
    }
};

// A server transport over byte strings: reads the request (after its end
// point) from one and writes the reply into another.
class MemoryServerTransport : public ServerTransport
{
public:
    explicit MemoryServerTransport(const std::string& request);

    Deserializer& beginRequest() override;
    Serializer& sendReply(SerializerBase::MessageType messageType) override;
    void endRequest() override;

    std::string objectId;
    std::string typeId;
    std::string reply() const { return _reply.str(); }
    int replies = 0;
    int endRequests = 0;

private:
    std::istringstream _request;
    std::ostringstream _reply;
    BinaryDeserializer _deserializer;
    BinarySerializer _serializer;
};

// The client transport of the in-process protocol. A request goes to the
// dispatcher (the server side) with its end point URI and a server
// transport; the reply comes back through a byte string.
class LoopTransport : public Transport
{
public:
    // Returns false when nobody served the request.
    using Dispatcher = std::function<bool(const std::string& uri, ServerTransport& transport)>;

    explicit LoopTransport(Dispatcher dispatcher) : _dispatcher(dispatcher) { ++live; }

    const std::string& endPoint() const override { return _endPoint; }
    void connect(const std::string& endPoint) override;
    void disconnect() override { _connected = false; }
    bool connected() const override { return _connected; }
    Serializer& beginMessage(const std::string& oid, const std::string& tid, const std::string& messageName,
                             SerializerBase::MessageType messageType) override;
    void sendMessage(const std::string& oid, const std::string& tid, const std::string& messageName,
                     SerializerBase::MessageType messageType) override;
    Serializer& beginRequest(const std::string& oid, const std::string& tid, const std::string& messageName,
                             SerializerBase::MessageType messageType) override;
    Deserializer& sendRequest(const std::string& oid, const std::string& tid, const std::string& messageName,
                              SerializerBase::MessageType messageType) override;
    void endRequest() override;

    // An end point holding this text fails to connect.
    static const std::string UNREACHABLE;
    static Kivo::AtomicCounter live;

protected:
    ~LoopTransport() override;

private:
    void deliver();

    Dispatcher _dispatcher;
    std::string _endPoint;
    bool _connected = false;
    std::ostringstream _request;
    std::istringstream _reply;
    BinarySerializer _serializer;
    BinaryDeserializer _deserializer;
};

class LoopTransportFactory : public TransportFactory
{
public:
    explicit LoopTransportFactory(LoopTransport::Dispatcher dispatcher) : _dispatcher(dispatcher) {}

    Transport* createTransport() override
    {
        ++creates;
        return new LoopTransport(_dispatcher);
    }

    Kivo::AtomicCounter creates;

private:
    LoopTransport::Dispatcher _dispatcher;
};

// The server end of the in-process protocol "loop": object URIs are
// "loop://<end point>/loop/<type id>/<object id>". Counts what the broker
// asks of it.
class LoopListener : public EventListener
{
public:
    static const std::string PROTOCOL;

    explicit LoopListener(const std::string& endPoint, const std::string& protocol = PROTOCOL)
        : EventListener(endPoint), _protocol(protocol)
    {
    }

    void start() override { ++starts; }
    void stop() override
    {
        ++stops;
        if (failStop)
            throw Kivo::IOException("cannot stop", endPoint());
    }
    const std::string& protocol() const override { return _protocol; }
    std::string createURI(const std::string& typeId, const std::string& objectId) override;
    bool handlesURI(const std::string&) override { return handles; }
    void registerObject(Kivo::AutoPtr<RemoteObject>, Kivo::AutoPtr<Skeleton>) override { ++registered; }
    void unregisterObject(Kivo::AutoPtr<RemoteObject>) override { ++unregistered; }
    void subscribeToEvents(Kivo::AutoPtr<EventSubscriber>) override {}
    void unsubscribeFromEvents(Kivo::AutoPtr<EventSubscriber>) override {}

    Kivo::AtomicCounter starts;
    Kivo::AtomicCounter stops;
    Kivo::AtomicCounter registered;
    Kivo::AtomicCounter unregistered;
    bool handles = true;
    bool failStop = false;

private:
    const std::string _protocol;
};

} // namespace Test
} // namespace Drovik
} // namespace Kivo

#endif
