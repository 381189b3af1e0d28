#ifndef KIVO_UPNP_SSDP_HTTPMUMESSAGEHANDLER_H
#define KIVO_UPNP_SSDP_HTTPMUMESSAGEHANDLER_H

#include <istream>

namespace Kivo
{
namespace Net
{
class HTTPRequest;
class HTTPResponse;
class SocketAddress;
} // namespace Net

namespace UPnP
{
namespace SSDP
{

// Handles one HTTP message that arrived in a UDP datagram. The server
// creates one handler per datagram and deletes it afterwards.
class HTTPMUMessageHandler
{
public:
    HTTPMUMessageHandler();
    virtual ~HTTPMUMessageHandler();

    HTTPMUMessageHandler(const HTTPMUMessageHandler&) = delete;
    HTTPMUMessageHandler& operator=(const HTTPMUMessageHandler&) = delete;

    // body yields the bytes of the datagram behind the header block.
    virtual void handleRequest(const Net::HTTPRequest& request, const Net::SocketAddress& sender,
                               std::istream& body) = 0;
    virtual void handleResponse(const Net::HTTPResponse& response, const Net::SocketAddress& sender,
                                std::istream& body) = 0;
};

} // namespace SSDP
} // namespace UPnP
} // namespace Kivo

#endif
