#ifndef KIVO_UPNP_SSDP_HTTPMUMESSAGEHANDLERFACTORY_H
#define KIVO_UPNP_SSDP_HTTPMUMESSAGEHANDLERFACTORY_H

namespace Kivo
{
namespace Net
{
class HTTPMessage;
} // namespace Net

namespace UPnP
{
namespace SSDP
{

class HTTPMUMessageHandler;

// Chooses the handler of each message an HTTPMUServer receives.
class HTTPMUMessageHandlerFactory
{
public:
    HTTPMUMessageHandlerFactory();
    virtual ~HTTPMUMessageHandlerFactory();

    HTTPMUMessageHandlerFactory(const HTTPMUMessageHandlerFactory&) = delete;
    HTTPMUMessageHandlerFactory& operator=(const HTTPMUMessageHandlerFactory&) = delete;

    // A new handler for the request or response just read, owned by the
    // caller; null drops the datagram.
    virtual HTTPMUMessageHandler* createMessageHandler(const Net::HTTPMessage& message) = 0;
};

} // namespace SSDP
} // namespace UPnP
} // namespace Kivo

#endif
