/*
 * Links the datagram server to the responder: the factory makes a new handler for each message,
 * and the handler passes the parsed message and its sender on to the SSDPResponder.
 */
#include "ssdpmessagehandler.h"

#include "kivo/upnp/ssdp/ssdpresponder.h"

namespace Kivo
{
namespace UPnP
{
namespace SSDP
{

SSDPMessageHandler::SSDPMessageHandler(SSDPResponder* pResponder) : _pResponder(pResponder) {}

void SSDPMessageHandler::handleRequest(const Net::HTTPRequest& request, const Net::SocketAddress& sender,
                                       std::istream&)
{
    _pResponder->handleRequest(request, sender);
}

void SSDPMessageHandler::handleResponse(const Net::HTTPResponse& response, const Net::SocketAddress& sender,
                                        std::istream&)
{
    _pResponder->handleResponse(response, sender);
}

SSDPMessageHandlerFactory::SSDPMessageHandlerFactory(SSDPResponder* pResponder) : _pResponder(pResponder) {}

HTTPMUMessageHandler* SSDPMessageHandlerFactory::createMessageHandler(const Net::HTTPMessage&)
{
    // The caller takes ownership; HTTPMUServer deletes the handler once the datagram is dealt
    // with.
    return new SSDPMessageHandler(_pResponder);
}

} // namespace SSDP
} // namespace UPnP
} // namespace Kivo
