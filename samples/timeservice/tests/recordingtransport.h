/*
 * Runs both ends of a remote call on the caller's thread. RecordingTransport collects a message in
 * a string stream and passes the bytes to a RecordingServerTransport, which the target registered
 * for the end point serves; the answer then becomes the stream the caller reads its reply from.
 * Deliveries is shared by the transports of one factory and holds the targets and the tokens of
 * each completed delivery. A target has to be registered before a transport connects to its end
 * point, and a message has to be begun before it is sent.
 */
#ifndef TIMESERVICE_TESTS_RECORDINGTRANSPORT_H
#define TIMESERVICE_TESTS_RECORDINGTRANSPORT_H

// An in-process protocol, "recording", whose messages travel in the binary
// format while both ends write down what they write and read: "request:",
// "reply:", "event:" or "fault:" and the message name for each message
// begin, "end" for its end, and "name=value" for each string (dates and
// times travel as strings). A request or event is delivered to a target
// chosen by the end point.

#include "kivo/drovik/binarydeserializer.h"
#include "kivo/drovik/binaryserializer.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/servertransport.h"
#include "kivo/drovik/transport.h"
#include "kivo/drovik/transportfactory.h"
#include "kivo/mutex.h"

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace TimeServiceTest
{

using Tokens = std::vector<std::string>;

inline std::string typeName(Kivo::Drovik::SerializerBase::MessageType type)
{
    // Indexed by the enumeration value, so the order of the names has to follow that of
    // MessageType.
    static const char* const NAMES[] = {"request", "reply", "event", "eventreply", "fault"};
    return NAMES[type];
}

class RecordingSerializer : public Kivo::Drovik::BinarySerializer
{
public:
    void serializeMessageBegin(const std::string& name, MessageType type) override
    {
        tokens.push_back(typeName(type) + ":" + name);
        BinarySerializer::serializeMessageBegin(name, type);
    }
    void serializeMessageEnd(const std::string& name, MessageType type) override
    {
        tokens.push_back("end");
        BinarySerializer::serializeMessageEnd(name, type);
    }
    // Only this overload records a token. Overriding it hides the other overloads of the base
    // class, and the using-declaration brings them back.
    void serialize(const std::string& name, const std::string& value) override
    {
        tokens.push_back(name + "=" + value);
        BinarySerializer::serialize(name, value);
    }
    using BinarySerializer::serialize;

    Tokens tokens;
};

class RecordingDeserializer : public Kivo::Drovik::BinaryDeserializer
{
public:
    // The name is an output of the base call, so the token can be added only afterwards. A server
    // that looks up a message and then reads it records both "find:wakeMeUp" and
    // "request:wakeMeUp".
    MessageType findMessage(std::string& name) override
    {
        MessageType type = BinaryDeserializer::findMessage(name);
        tokens.push_back("find:" + name);
        return type;
    }
    void deserializeMessageBegin(const std::string& name, MessageType type) override
    {
        BinaryDeserializer::deserializeMessageBegin(name, type);
        tokens.push_back(typeName(type) + ":" + name);
    }
    void deserializeMessageEnd(const std::string& name, MessageType type) override
    {
        BinaryDeserializer::deserializeMessageEnd(name, type);
        tokens.push_back("end");
    }
    // A token is added even when an optional value is absent, with whatever value holds after the
    // base call. When the base call throws, no token is added, so the list ends at the last value
    // that was read.
    bool deserialize(const std::string& name, bool isMandatory, std::string& value) override
    {
        bool found = BinaryDeserializer::deserialize(name, isMandatory, value);
        tokens.push_back(name + "=" + value);
        return found;
    }
    using BinaryDeserializer::deserialize;

    Tokens tokens;
};

// The receiving end of one message: reads it (after its end point) from
// bytes and writes the answer into a string.
class RecordingServerTransport : public Kivo::Drovik::ServerTransport
{
public:
    explicit RecordingServerTransport(const std::string& message) : _in(message) {}

    // The end point stands ahead of the message in the bytes and has to be taken off first, in the
    // order the sender wrote it: object, then type.
    Kivo::Drovik::Deserializer& beginRequest() override
    {
        deserializer.setup(_in);
        deserializer.deserializeEndPoint(objectId, typeId);
        return deserializer;
    }
    // The serializer gets its stream only here, so answer() stays empty for a message that is not
    // replied to.
    Kivo::Drovik::Serializer& sendReply(Kivo::Drovik::SerializerBase::MessageType) override
    {
        serializer.setup(_out);
        return serializer;
    }
    void endRequest() override { ++endRequests; }

    std::string answer() const { return _out.str(); }

    std::string objectId;
    std::string typeId;
    RecordingDeserializer deserializer;
    RecordingSerializer serializer;
    int endRequests = 0;

private:
    std::istringstream _in;
    std::ostringstream _out;
};

// What the receiving ends did, per end point.
struct Deliveries
{
    using Target = std::function<void(RecordingServerTransport&)>;

    // Held by the transports around their use of the maps, but not while a target runs.
    Kivo::FastMutex mutex;
    std::map<std::string, Target> targets;
    // What each target read and wrote, in order of delivery.
    std::map<std::string, std::vector<Tokens>> read;
    std::map<std::string, std::vector<Tokens>> written;
};

// The sending end. An end point without a target cannot be connected.
class RecordingTransport : public Kivo::Drovik::Transport
{
public:
    explicit RecordingTransport(Deliveries& deliveries) : _deliveries(deliveries) {}

    const std::string& endPoint() const override { return _endPoint; }
    // Fails for an unknown end point before _endPoint is changed. An empty _endPoint stands for
    // "not connected".
    void connect(const std::string& endPoint) override
    {
        Kivo::FastMutex::ScopedLock lock(_deliveries.mutex);
        if (_deliveries.targets.count(endPoint) == 0)
            throw Kivo::IOException("cannot connect", endPoint);
        _endPoint = endPoint;
    }
    void disconnect() override { _endPoint.clear(); }
    bool connected() const override { return !_endPoint.empty(); }

    // Starts each message from an empty buffer and an empty token list, so the serializer's tokens
    // describe the latest call only. The end point is written first, where beginRequest() of the
    // receiving side expects it.
    Kivo::Drovik::Serializer& beginMessage(const std::string& oid, const std::string& tid, const std::string&,
                                           Kivo::Drovik::SerializerBase::MessageType) override
    {
        _request.str(std::string());
        serializer.tokens.clear();
        serializer.setup(_request);
        serializer.serializeEndPoint(oid, tid);
        return serializer;
    }
    // One-way: the target runs to its end before this returns, and its answer is dropped.
    void sendMessage(const std::string&, const std::string&, const std::string&,
                     Kivo::Drovik::SerializerBase::MessageType) override
    {
        deliver();
    }
    Kivo::Drovik::Serializer& beginRequest(const std::string& oid, const std::string& tid,
                                           const std::string& messageName,
                                           Kivo::Drovik::SerializerBase::MessageType messageType) override
    {
        return beginMessage(oid, tid, messageName, messageType);
    }
    Kivo::Drovik::Deserializer& sendRequest(const std::string&, const std::string&, const std::string&,
                                            Kivo::Drovik::SerializerBase::MessageType) override
    {
        // Resets the stream state left by reading the previous reply; with an end-of-file flag
        // still set, reading the new one would fail.
        _reply.clear();
        _reply.str(deliver());
        deserializer.tokens.clear();
        deserializer.setup(_reply);
        return deserializer;
    }
    // Detaches both serializers but leaves their tokens, which tests read after the call has
    // ended.
    void endRequest() override
    {
        ++endRequests;
        serializer.reset();
        deserializer.reset();
    }

    RecordingSerializer serializer;
    RecordingDeserializer deserializer;
    int endRequests = 0;

private:
    // Hands the message to the end point's target; returns its answer.
    std::string deliver()
    {
        RecordingServerTransport server(_request.str());
        Deliveries::Target target;
        {
            // The target is copied under the lock and called without it, because a target may
            // itself use the recording protocol and would then need the same mutex.
            Kivo::FastMutex::ScopedLock lock(_deliveries.mutex);
            target = _deliveries.targets.at(_endPoint);
        }
        target(server);
        Kivo::FastMutex::ScopedLock lock(_deliveries.mutex);
        // Reached only when the target returns normally. A target that throws leaves no entry, and
        // its exception goes on to the sender.
        _deliveries.read[_endPoint].push_back(server.deserializer.tokens);
        _deliveries.written[_endPoint].push_back(server.serializer.tokens);
        return server.answer();
    }

    Deliveries& _deliveries;
    std::string _endPoint;
    std::ostringstream _request;
    std::istringstream _reply;
};

class RecordingTransportFactory : public Kivo::Drovik::TransportFactory
{
public:
    static constexpr const char* PROTOCOL = "recording";

    explicit RecordingTransportFactory(Deliveries& deliveries) : _deliveries(deliveries) {}

    Kivo::Drovik::Transport* createTransport() override { return new RecordingTransport(_deliveries); }

private:
    // Handed by reference to each transport created here, so it has to outlive the factory and
    // those transports.
    Deliveries& _deliveries;
};

} // namespace TimeServiceTest

#endif
