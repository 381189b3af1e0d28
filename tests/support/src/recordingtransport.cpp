/*
 * Replaces both ends of a connection with objects that journal each step and hand out in-memory
 * serializers. On the client side the order is connect, begin, send and, for requests, endRequest;
 * the serializers write to the same journal, so values appear between the transport steps.
 * Failures come from failOn or from words in the end point's name.
 */
#include "kivo/testsupport/recordingtransport.h"

#include "kivo/exception.h"

namespace Kivo
{
namespace Test
{

using Kivo::Drovik::SerializerBase;

RecordingServerTransport::RecordingServerTransport(Journal& journal)
    : request(journal), reply(journal), _journal(journal)
{
}

Kivo::Drovik::Deserializer& RecordingServerTransport::beginRequest()
{
    _journal.note("beginRequest");
    return request;
}

Kivo::Drovik::Serializer& RecordingServerTransport::sendReply(SerializerBase::MessageType messageType)
{
    _journal.note("sendReply " + messageTypeName(messageType));
    return reply;
}

void RecordingServerTransport::endRequest()
{
    _journal.note("endRequest");
}

RecordingTransport::RecordingTransport(Journal& journal) : request(journal), reply(journal), _journal(journal)
{
}

RecordingTransport::~RecordingTransport() = default;

// A named call fails once and then works again, while "always" stays in force. A failing call is
// not journaled.
void RecordingTransport::note(const std::string& call, const std::string& line)
{
    if (failOn == "always" || (!failOn.empty() && failOn == call))
    {
        if (failOn != "always")
            failOn.clear();
        throw Kivo::IOException("recorded failure", call);
    }
    _journal.note(_prefix + line);
}

void RecordingTransport::connect(const std::string& endPoint)
{
    // Thrown before the prefix or the journal is touched, so such an attempt leaves no trace.
    if (endPoint.find("unreachable") != std::string::npos)
        throw Kivo::IOException("cannot connect", endPoint);
    if (prefixEndPoint)
    {
        // Set before the note below, so the connect line carries it as well: end point "a:1" gives
        // "a:1: connect a:1".
        _prefix = endPoint + ": ";
        request.prefix = _prefix;
        reply.prefix = _prefix;
    }
    note("connect", "connect " + endPoint);
    // Set after the connect was noted, so connecting succeeds and every later noted call throws.
    if (endPoint.find("failing") != std::string::npos)
        failOn = "always";
    _endPoint = endPoint;
    _connected = true;
}

Kivo::Drovik::Serializer& RecordingTransport::beginMessage(const std::string& oid, const std::string& tid,
                                                           const std::string& messageName,
                                                           SerializerBase::MessageType messageType)
{
    note("beginMessage",
         "beginMessage " + oid + " " + tid + " " + messageName + " " + messageTypeName(messageType));
    return request;
}

void RecordingTransport::sendMessage(const std::string& oid, const std::string& tid,
                                     const std::string& messageName, SerializerBase::MessageType messageType)
{
    note("sendMessage",
         "sendMessage " + oid + " " + tid + " " + messageName + " " + messageTypeName(messageType));
    // Not reached when the note throws, so a failed send leaves the request unreset.
    request.reset();
}

Kivo::Drovik::Serializer& RecordingTransport::beginRequest(const std::string& oid, const std::string& tid,
                                                           const std::string& messageName,
                                                           SerializerBase::MessageType messageType)
{
    note("beginRequest", "beginRequest " + oid + " " + tid + " " + messageName + " " +
                             messageTypeName(messageType) + " " +
                             getAttribute(SerializerBase::PROP_NAMESPACE, "-"));
    return request;
}

Kivo::Drovik::Deserializer& RecordingTransport::sendRequest(const std::string& oid, const std::string& tid,
                                                            const std::string& messageName,
                                                            SerializerBase::MessageType messageType)
{
    note("sendRequest",
         "sendRequest " + oid + " " + tid + " " + messageName + " " + messageTypeName(messageType));
    if (whileSending)
    {
        // The hook is taken out of the member before it runs. It can then send through this
        // transport without starting itself again, or install a new hook for the next request. The
        // explicit null is needed because a moved-from function has an unspecified state.
        const std::function<void()> hook = std::move(whileSending);
        whileSending = nullptr;
        hook();
    }
    return reply;
}

void RecordingTransport::endRequest()
{
    note("endRequest", "endRequest");
    request.reset();
    reply.reset();
}

RecordingTransportFactory::RecordingTransportFactory(Journal& journal) : _journal(journal) {}

// The prefix is switched on because all transports made here share one journal, and their lines
// could not be told apart otherwise. The factory keeps no pointer to the transport.
Kivo::Drovik::Transport* RecordingTransportFactory::createTransport()
{
    RecordingTransport* pTransport = new RecordingTransport(_journal);
    pTransport->prefixEndPoint = true;
    return pTransport;
}

} // namespace Test
} // namespace Kivo
