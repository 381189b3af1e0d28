/*
 * Carries integer calls from a proxy to an object and back within one process, as binary messages
 * held in byte strings. CalculatorProxy::call writes a request into LoopTransport, whose deliver
 * copies the bytes into a new MemoryServerTransport and hands that to the dispatcher.
 * CalculatorMethodHandler::invoke is the matching server half: it reads the arguments, runs the
 * operation and writes a reply, which deliver copies back for the proxy to read. Both halves must
 * agree on field order and on message names. A client calls beginRequest, then sendRequest, then
 * endRequest.
 */
#include "testservice.h"

#include "kivo/drovik/drovikexception.h"
#include "kivo/exception.h"

#include <typeinfo>

namespace Kivo
{
namespace Drovik
{
namespace Test
{

const std::string Calculator::TYPE_ID("Calculator");
const std::string LoopTransport::UNREACHABLE("unreachable");
Kivo::AtomicCounter LoopTransport::live;
const std::string LoopListener::PROTOCOL("loop");

std::string LoopListener::createURI(const std::string& typeId, const std::string& objectId)
{
    return "loop://" + endPoint() + "/" + _protocol + "/" + typeId + "/" + objectId;
}

Int32 CalculatorRemoteObject::add(Int32 a, Int32 b)
{
    ++calls;
    return a + b;
}

Int32 CalculatorRemoteObject::divide(Int32 a, Int32 b)
{
    // Counted before the divisor is checked, so a refused division still counts as a call that
    // reached the object.
    ++calls;
    if (b == 0)
        throw Kivo::InvalidArgumentException("division by zero");
    // Integer division drops the fraction toward zero: 7 / 2 is 3 and -7 / 2 is -3.
    return a / b;
}

// Shared by add and divide, which differ only in the names they pass. For add(2, 3) the request
// "add" carries a = 2 and b = 3, and the reply "addReply" carries 5.
Int32 CalculatorProxy::call(const std::string& method, const std::string& replyName, Int32 a, Int32 b)
{
    Transport& transport = drovik__transport();
    Serializer& ser =
        transport.beginRequest(drovik__objectId(), drovik__typeId(), method, SerializerBase::MESSAGE_REQUEST);
    ser.serializeMessageBegin(method, SerializerBase::MESSAGE_REQUEST);
    ser.serialize("a", a);
    ser.serialize("b", b);
    ser.serializeMessageEnd(method, SerializerBase::MESSAGE_REQUEST);
    Deserializer& deser =
        transport.sendRequest(drovik__objectId(), drovik__typeId(), method, SerializerBase::MESSAGE_REQUEST);
    Int32 result = 0;
    try
    {
        // The reply starts directly with the message; unlike the request, it has no end point in
        // front.
        deser.deserializeMessageBegin(replyName, SerializerBase::MESSAGE_REPLY);
        deser.deserialize(SerializerBase::RETURN_PARAM, true, result);
        deser.deserializeMessageEnd(replyName, SerializerBase::MESSAGE_REPLY);
    }
    catch (...)
    {
        // An exception while reading the reply must not leave the serializers set up on this
        // request's streams, so they are reset before it goes on to the caller.
        transport.endRequest();
        throw;
    }
    transport.endRequest();
    return result;
}

Int32 CalculatorProxy::add(Int32 a, Int32 b)
{
    static const std::string NAME("add");
    // Must equal what CalculatorMethodHandler builds as method + "Reply", because each side passes
    // its own copy when it begins and ends the reply.
    static const std::string REPLY_NAME("addReply");
    return call(NAME, REPLY_NAME, a, b);
}

Int32 CalculatorProxy::divide(Int32 a, Int32 b)
{
    static const std::string NAME("divide");
    static const std::string REPLY_NAME("divideReply");
    return call(NAME, REPLY_NAME, a, b);
}

namespace
{

// The broker hands a skeleton the objects of its own type: generated code
// takes them as such without a look at the type hierarchy. Objects of other
// types are told apart the slow way.
Calculator* calculatorOf(RemoteObject* pObject)
{
    // The null test has to come first, since typeid on a dereferenced null pointer throws
    // std::bad_typeid. Only the exact class matches here; a class derived from it takes the
    // dynamic_cast below.
    if (pObject && typeid(*pObject) == typeid(CalculatorRemoteObject))
        return static_cast<CalculatorRemoteObject*>(pObject);
    // A cast across to a sibling base, which gives null for an object that is no Calculator and
    // for a null pointer; invoke turns that null into an exception.
    return dynamic_cast<Calculator*>(pObject);
}

} // namespace

void CalculatorMethodHandler::invoke(ServerTransport& transport, Deserializer& deserializer,
                                     AutoPtr<RemoteObject> pRemoteObject)
{
    Int32 result = 0;
    try
    {
        Int32 a = 0;
        Int32 b = 0;
        // The end point has already been consumed by the transport's beginRequest, so reading
        // resumes at the message itself. The arguments are read in the order the proxy wrote them.
        deserializer.deserializeMessageBegin(_method, SerializerBase::MESSAGE_REQUEST);
        deserializer.deserialize("a", true, a);
        deserializer.deserialize("b", true, b);
        deserializer.deserializeMessageEnd(_method, SerializerBase::MESSAGE_REQUEST);
        Calculator* pCalculator = calculatorOf(pRemoteObject.get());
        if (!pCalculator)
            throw Kivo::NullPointerException("remote object");
        result = _op(*pCalculator, a, b);
    }
    catch (...)
    {
        // Covers unreadable arguments, a wrong object and exceptions from the operation alike. The
        // return keeps a normal reply from being written after the fault.
        sendFault(transport, _method);
        return;
    }
    Serializer& ser = transport.sendReply(SerializerBase::MESSAGE_REPLY);
    ser.serializeMessageBegin(_replyName, SerializerBase::MESSAGE_REPLY);
    ser.serialize(SerializerBase::RETURN_PARAM, result);
    ser.serializeMessageEnd(_replyName, SerializerBase::MESSAGE_REPLY);
}

CalculatorSkeleton::CalculatorSkeleton()
{
    // The name appears twice: as the key the handler is registered under and as the message name
    // it expects in the request, so the two must stay the same.
    addMethodHandler("add", new CalculatorMethodHandler("add", [](Calculator& c, Int32 a, Int32 b)
                                                        { return c.add(a, b); }));
    addMethodHandler("divide", new CalculatorMethodHandler("divide", [](Calculator& c, Int32 a, Int32 b)
                                                           { return c.divide(a, b); }));
}

MemoryServerTransport::MemoryServerTransport(const std::string& request) : _request(request) {}

Deserializer& MemoryServerTransport::beginRequest()
{
    _deserializer.setup(_request);
    // Fills objectId and typeId, which the dispatcher can use to find the target, and leaves the
    // deserializer at the start of the message.
    _deserializer.deserializeEndPoint(objectId, typeId);
    return _deserializer;
}

Serializer& MemoryServerTransport::sendReply(SerializerBase::MessageType)
{
    ++replies;
    // The reply stream is not emptied here, so this transport is meant for a single request and
    // reply; deliver makes a new one each time.
    _serializer.setup(_reply);
    return _serializer;
}

void MemoryServerTransport::endRequest()
{
    ++endRequests;
    // Resetting the serializers leaves the bytes in _reply alone, so reply() still works after the
    // request has ended.
    _deserializer.reset();
    _serializer.reset();
}

LoopTransport::~LoopTransport()
{
    --live;
}

void LoopTransport::connect(const std::string& endPoint)
{
    if (endPoint.find(UNREACHABLE) != std::string::npos)
        throw Kivo::IOException("cannot connect", endPoint);
    _endPoint = endPoint;
    _connected = true;
    ++live;
}

Serializer& LoopTransport::beginMessage(const std::string& oid, const std::string& tid, const std::string&,
                                        SerializerBase::MessageType)
{
    // Drops the bytes of the previous request, which would otherwise be sent again along with the
    // new one.
    _request.str(std::string());
    _serializer.setup(_request);
    _serializer.serializeEndPoint(oid, tid);
    return _serializer;
}

void LoopTransport::deliver()
{
    MemoryServerTransport server(_request.str());
    // False from the dispatcher becomes an exception here, so the client never goes on to read a
    // reply that nobody wrote.
    if (!_dispatcher(_endPoint, server))
        throw DrovikException("Unknown service", _endPoint);
    // Replacing the string does not reset the stream's state flags. Without clear(), an
    // end-of-file left from reading the last reply would make reads of the next one fail.
    _reply.clear();
    _reply.str(server.reply());
}

void LoopTransport::sendMessage(const std::string&, const std::string&, const std::string&,
                                SerializerBase::MessageType)
{
    // Whatever the server wrote is stored but not handed to the caller, as a one-way message has
    // no reply to read.
    deliver();
}

Serializer& LoopTransport::beginRequest(const std::string& oid, const std::string& tid,
                                        const std::string& messageName,
                                        SerializerBase::MessageType messageType)
{
    return beginMessage(oid, tid, messageName, messageType);
}

Deserializer& LoopTransport::sendRequest(const std::string&, const std::string&, const std::string&,
                                         SerializerBase::MessageType)
{
    deliver();
    // Set up only after deliver has put the new bytes into _reply, so reading starts at the
    // beginning of this reply.
    _deserializer.setup(_reply);
    return _deserializer;
}

void LoopTransport::endRequest()
{
    _serializer.reset();
    _deserializer.reset();
}

} // namespace Test
} // namespace Drovik
} // namespace Kivo
