#ifndef KIVO_NET_HTTPSERVERRESPONSEIMPL_H
#define KIVO_NET_HTTPSERVERRESPONSEIMPL_H

#include "kivo/net/httpserverresponse.h"

namespace Kivo
{
namespace Net
{

class HTTPServerRequestImpl;
class HTTPServerSession;

// The response the server connection sends through its session. Destroying
// it completes the body on the wire.
class HTTPServerResponseImpl : public HTTPServerResponse
{
public:
    // HTTP/1.0 200 OK, no request attached, not sent.
    explicit HTTPServerResponseImpl(HTTPServerSession& session);
    ~HTTPServerResponseImpl() override;

    void sendContinue() override;
    // For HEAD, 1xx, 204 and 304 the head only, and the returned stream takes
    // no body; with chunked coding a chunked body; with Content-Length a body
    // of that length; otherwise a body up to the end of the connection.
    std::ostream& send() override;
    // File exceptions when the file cannot be read; nothing is sent then.
    void sendFile(const std::string& path, const std::string& mediaType) override;
    void sendBuffer(const void* pBuffer, std::size_t length) override;
    void redirect(const std::string& uri, HTTPStatus status = HTTP_FOUND) override;
    void requireAuthentication(const std::string& realm) override;
    bool sent() const override;

    static const std::string LOCATION;
    static const std::string LAST_MODIFIED;

protected:
    void attachRequest(HTTPServerRequestImpl* pRequest);

private:
    // Whether the request is known and not HEAD: only then a body goes out.
    bool bodyWanted() const;
    // Starts the body as a plain continuation of the head.
    void sendHead();
    // Writes the head as write() does, formatted without going through a
    // stream per field.
    void writeFormattedHead(std::ostream& ostr) const;

    HTTPServerSession& _session;
    HTTPServerRequestImpl* _pRequest;
    std::ostream* _pStream;
    // Set when sendBuffer() wrote a small answer whole, without a stream.
    bool _sentWhole;

    friend class HTTPServerRequestImpl;
};

} // namespace Net
} // namespace Kivo

#endif
