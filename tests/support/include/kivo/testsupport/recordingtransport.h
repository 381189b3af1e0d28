#ifndef KIVO_TESTSUPPORT_RECORDINGTRANSPORT_H
#define KIVO_TESTSUPPORT_RECORDINGTRANSPORT_H

// Transports that carry nothing and note every call in a journal, over the
// recording serializer and the scripted deserializer.

#include "kivo/drovik/servertransport.h"
#include "kivo/drovik/transport.h"
#include "kivo/drovik/transportfactory.h"
#include "kivo/testsupport/recordingserializer.h"

#include <functional>
#include <string>

namespace Kivo
{
namespace Test
{

// The server side of one request: beginRequest hands out the scripted
// request, sendReply notes "sendReply <type>" and hands out the recorder.
class RecordingServerTransport : public Kivo::Drovik::ServerTransport
{
public:
    explicit RecordingServerTransport(Journal& journal);

    Kivo::Drovik::Deserializer& beginRequest() override;
    Kivo::Drovik::Serializer& sendReply(Kivo::Drovik::SerializerBase::MessageType messageType) override;
    void endRequest() override;

    ScriptedDeserializer request;
    RecordingSerializer reply;

private:
    Journal& _journal;
};

// A client transport. Notes "<call> <oid> <tid> <message> <type>" for the
// message calls (beginRequest also notes the transport's "namespace"
// attribute), "connect <end point>" and "endRequest"; endRequest resets
// both. Each line starts with the prefix.
class RecordingTransport : public Kivo::Drovik::Transport
{
public:
    explicit RecordingTransport(Journal& journal);

    const std::string& endPoint() const override { return _endPoint; }
    void connect(const std::string& endPoint) override;
    void disconnect() override { _connected = false; }
    bool connected() const override { return _connected; }
    Kivo::Drovik::Serializer& beginMessage(const std::string& oid, const std::string& tid,
                                           const std::string& messageName,
                                           Kivo::Drovik::SerializerBase::MessageType messageType) override;
    void sendMessage(const std::string& oid, const std::string& tid, const std::string& messageName,
                     Kivo::Drovik::SerializerBase::MessageType messageType) override;
    Kivo::Drovik::Serializer& beginRequest(const std::string& oid, const std::string& tid,
                                           const std::string& messageName,
                                           Kivo::Drovik::SerializerBase::MessageType messageType) override;
    Kivo::Drovik::Deserializer& sendRequest(const std::string& oid, const std::string& tid,
                                            const std::string& messageName,
                                            Kivo::Drovik::SerializerBase::MessageType messageType) override;
    void endRequest() override;

    // The next call of this name ("connect", "sendMessage", ...) throws
    // IOException "recorded failure"; "always" fails every message call.
    std::string failOn;
    // Prefix every line noted with the end point and ": ".
    bool prefixEndPoint = false;
    // Run once, by the next sendRequest, while its request is under way.
    std::function<void()> whileSending;
    RecordingSerializer request;
    ScriptedDeserializer reply;

protected:
    ~RecordingTransport() override;

private:
    void note(const std::string& call, const std::string& line);

    Journal& _journal;
    std::string _prefix;
    std::string _endPoint;
    bool _connected = false;
};

// Makes recording transports that note into one journal, each line
// prefixed with the transport's end point and ": ". An end point holding
// "unreachable" fails to connect; one holding "failing" fails every
// message call.
class RecordingTransportFactory : public Kivo::Drovik::TransportFactory
{
public:
    explicit RecordingTransportFactory(Journal& journal);

    Kivo::Drovik::Transport* createTransport() override;

private:
    Journal& _journal;
};

} // namespace Test
} // namespace Kivo

#endif
