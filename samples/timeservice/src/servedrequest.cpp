/*
 * Runs one request from reading to reply through three callbacks in a fixed order: read the
 * arguments, call the object, write the results. Whatever they throw is caught here, and
 * replyBegun decides whether the peer still gets a fault.
 */
#include "servedrequest.h"

#include "kivo/drovik/methodhandler.h"

namespace Services
{

using Kivo::Drovik::SerializerBase;

void serveRequest(Kivo::Drovik::ServerTransport& transport, Kivo::Drovik::Deserializer& deserializer,
                  const std::string& requestName, const std::string& replyName,
                  const std::function<void(Kivo::Drovik::Deserializer&)>& readArguments,
                  const std::function<void()>& call,
                  const std::function<void(Kivo::Drovik::Serializer&)>& writeResults)
{
    bool replyBegun = false;
    try
    {
        deserializer.deserializeMessageBegin(requestName, SerializerBase::MESSAGE_REQUEST);
        readArguments(deserializer);
        // The request is read to its end before the call, so one whose reading throws never
        // reaches the object.
        deserializer.deserializeMessageEnd(requestName, SerializerBase::MESSAGE_REQUEST);
        call();
        // Set before sendReply rather than after it, so that a failure of sendReply itself also
        // counts as a reply begun.
        replyBegun = true;
        Kivo::Drovik::Serializer& serializer = transport.sendReply(SerializerBase::MESSAGE_REPLY);
        serializer.serializeMessageBegin(replyName, SerializerBase::MESSAGE_REPLY);
        writeResults(serializer);
        serializer.serializeMessageEnd(replyName, SerializerBase::MESSAGE_REPLY);
    }
    catch (...)
    {
        // A reply already begun cannot become a fault: the peer sees it end short.
        if (!replyBegun)
            Kivo::Drovik::MethodHandler::sendFault(transport, requestName);
    }
}

} // namespace Services
