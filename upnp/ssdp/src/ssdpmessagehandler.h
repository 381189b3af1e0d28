/*
 * Declares the adapter between HTTPMUServer and SSDPResponder: a factory that the server asks for
 * a handler, and the handler that forwards to the responder.
 */
#ifndef KIVO_UPNP_SSDP_SSDPMESSAGEHANDLER_H
#define KIVO_UPNP_SSDP_SSDPMESSAGEHANDLER_H

#include "kivo/upnp/ssdp/httpmumessagehandler.h"
#include "kivo/upnp/ssdp/httpmumessagehandlerfactory.h"

namespace Kivo
{
namespace UPnP
{
namespace SSDP
{

// A forward declaration is enough, since this header uses the responder only through pointers.
class SSDPResponder;

// Forwards every received message to the responder; the body is unused.
class SSDPMessageHandler : public HTTPMUMessageHandler
{
public:
    explicit SSDPMessageHandler(SSDPResponder* pResponder);

    void handleRequest(const Net::HTTPRequest& request, const Net::SocketAddress& sender,
                       std::istream& body) override;
    void handleResponse(const Net::HTTPResponse& response, const Net::SocketAddress& sender,
                        std::istream& body) override;

private:
    // Not owned and used without a null check, so the responder must outlive the receive loop.
    SSDPResponder* _pResponder;
};

class SSDPMessageHandlerFactory : public HTTPMUMessageHandlerFactory
{
public:
    explicit SSDPMessageHandlerFactory(SSDPResponder* pResponder);

    HTTPMUMessageHandler* createMessageHandler(const Net::HTTPMessage& message) override;

private:
    SSDPResponder* _pResponder;
};

} // namespace SSDP
} // namespace UPnP
} // namespace Kivo

#endif
