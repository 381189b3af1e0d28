#ifndef KIVO_NET_HTTPSERVERRESPONSE_H
#define KIVO_NET_HTTPSERVERRESPONSE_H

#include "kivo/net/httpresponse.h"

#include <cstddef>
#include <ostream>

namespace Kivo
{
namespace Net
{

// A response as a handler sends it: set status and fields, then send once,
// through one of the sending operations. A response counts as sent from the
// moment one of them has begun; a second one is an assertion failure.
class HTTPServerResponse : public HTTPResponse
{
public:
    ~HTTPServerResponse() override;

    // Sends "100 Continue" at once; the response itself is not sent by it.
    virtual void sendContinue() = 0;
    // Sends the status line and header and returns the stream for the body.
    // Without Content-Length and chunked coding the body ends with the
    // connection (Connection "Close").
    virtual std::ostream& send() = 0;
    // Sends the file as the body, with its length, modification time and
    // the given media type. The body goes from the file to the socket
    // without a copy through the process; on a server, a client that reads
    // slowly gets it from the server's poller as its socket drains,
    // holding no worker, and when the server sends for as many connections
    // as it may (in total or for this client) the answer is 503 with
    // Retry-After instead.
    virtual void sendFile(const std::string& path, const std::string& mediaType) = 0;
    // Sends length bytes as the body, with their length.
    virtual void sendBuffer(const void* pBuffer, std::size_t length) = 0;
    // Sends an empty answer with the status and a "Location" field.
    virtual void redirect(const std::string& uri, HTTPStatus status = HTTP_FOUND) = 0;
    // Sets status 401 and a Basic challenge for the realm; sends nothing.
    virtual void requireAuthentication(const std::string& realm) = 0;
    virtual bool sent() const = 0;
    // Sends length bytes of the file from the offset as the body, with
    // their length; status and the other fields are the caller's (206 and
    // Content-Range for a byte range, say). File exceptions when the file
    // cannot be read, RangeException when the range reaches beyond its end;
    // nothing is sent then.
    virtual void sendFilePart(const std::string& path, UInt64 offset, UInt64 length) = 0;
    // As sendFilePart, from a regular file the caller has opened and checked
    // (fd, a POSIX descriptor): what is sent is that file, whatever its path
    // names meanwhile. The descriptor is duplicated; the caller keeps and
    // closes its own.
    virtual void sendOpenFilePart(int fd, UInt64 offset, UInt64 length) = 0;

protected:
    HTTPServerResponse();
};

} // namespace Net
} // namespace Kivo

#endif
