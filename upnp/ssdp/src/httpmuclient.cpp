/*
 * Sends HTTP-formatted requests and responses as single UDP datagrams. The public calls fill in a
 * missing HOST or DATE header and end in sendMessage, which builds header and body in _buffer and
 * passes them to one sendTo. The buffer belongs to the client and is reused for each message, so
 * calls on one client must not overlap.
 */
#include "kivo/upnp/ssdp/httpmuclient.h"

#include "kivo/memorystream.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/timestamp.h"

namespace Kivo
{
namespace UPnP
{
namespace SSDP
{

HTTPMUClient::HTTPMUClient(const Net::DatagramSocket& socket) : _socket(socket), _buffer(BUFFER_SIZE) {}

HTTPMUClient::~HTTPMUClient() = default;

void HTTPMUClient::sendRequest(const Net::SocketAddress& address, Net::HTTPRequest& request)
{
    sendRequest(address, request, std::string());
}

void HTTPMUClient::sendRequest(const Net::SocketAddress& address, Net::HTTPRequest& request,
                               const std::string& body)
{
    // A HOST set by the caller is kept. Otherwise the destination is written into the caller's own
    // request, so a request reused for a second address still names the first.
    if (!request.has(Net::HTTPRequest::HOST))
        request.setHost(address.toString());
    sendMessage(address, request, body);
}

void HTTPMUClient::sendResponse(const Net::SocketAddress& address, Net::HTTPResponse& response)
{
    sendResponse(address, response, std::string());
}

void HTTPMUClient::sendResponse(const Net::SocketAddress& address, Net::HTTPResponse& response,
                                const std::string& body)
{
    if (!response.has(Net::HTTPResponse::DATE))
        response.setDate(Timestamp());
    sendMessage(address, response, body);
}

void HTTPMUClient::sendMessage(const Net::SocketAddress& address, const Net::HTTPMessage& message,
                               const std::string& body)
{
    // The memory stream stores what fits and drops the rest, so an oversized
    // message leaves as its first BUFFER_SIZE bytes.
    MemoryOutputStream ostr(_buffer.begin(), static_cast<std::streamsize>(_buffer.size()));
    message.write(ostr);
    if (!body.empty())
        ostr.write(body.data(), static_cast<std::streamsize>(body.size()));
    // The length comes from charsWritten because _buffer may still hold the tail of a longer,
    // earlier message.
    _socket.sendTo(_buffer.begin(), static_cast<int>(ostr.charsWritten()), address);
}

} // namespace SSDP
} // namespace UPnP
} // namespace Kivo
