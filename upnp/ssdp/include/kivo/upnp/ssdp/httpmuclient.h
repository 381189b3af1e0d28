#ifndef KIVO_UPNP_SSDP_HTTPMUCLIENT_H
#define KIVO_UPNP_SSDP_HTTPMUCLIENT_H

#include "kivo/buffer.h"
#include "kivo/net/datagramsocket.h"

#include <string>

namespace Kivo
{
namespace Net
{
class HTTPMessage;
class HTTPRequest;
class HTTPResponse;
} // namespace Net

namespace UPnP
{
namespace SSDP
{

// Sends HTTP messages as UDP datagrams, one message per datagram, to a
// multicast group or a single peer. A message longer than BUFFER_SIZE is
// cut to its first BUFFER_SIZE bytes. Not for use by two threads at once:
// it composes every datagram in one buffer.
class HTTPMUClient
{
public:
    static constexpr int BUFFER_SIZE = 4096;

    // Shares the socket with the caller.
    explicit HTTPMUClient(const Net::DatagramSocket& socket);
    ~HTTPMUClient();

    HTTPMUClient(const HTTPMUClient&) = delete;
    HTTPMUClient& operator=(const HTTPMUClient&) = delete;

    // Adds a Host field naming address (host:port) when the request has none.
    void sendRequest(const Net::SocketAddress& address, Net::HTTPRequest& request);
    void sendRequest(const Net::SocketAddress& address, Net::HTTPRequest& request, const std::string& body);
    // Adds a Date field with the current time when the response has none.
    void sendResponse(const Net::SocketAddress& address, Net::HTTPResponse& response);
    void sendResponse(const Net::SocketAddress& address, Net::HTTPResponse& response,
                      const std::string& body);

protected:
    void sendMessage(const Net::SocketAddress& address, const Net::HTTPMessage& message,
                     const std::string& body);

private:
    Net::DatagramSocket _socket;
    Buffer<char> _buffer;
};

} // namespace SSDP
} // namespace UPnP
} // namespace Kivo

#endif
