#ifndef KIVO_NET_HTTPSERVERRESPONSEIMPL_H
#define KIVO_NET_HTTPSERVERRESPONSEIMPL_H

#include "kivo/net/httpserverresponse.h"
#include "kivo/net/tcpserverconnection.h"

#include <functional>
#include <memory>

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
    void sendFilePart(const std::string& path, UInt64 offset, UInt64 length) override;
    void sendOpenFilePart(int fd, UInt64 offset, UInt64 length) override;

    // Called by the server connection: a file body is then left to it
    // (takePendingBody) instead of being sent by sendFile, within a slot
    // from claimSlot; without a slot the answer is 503.
    void deferFileBodies(std::function<std::shared_ptr<void>()> claimSlot);
    // The file body that sendFile left to be sent after the head; null when
    // there is none.
    std::unique_ptr<TCPServerConnection::PendingOutput> takePendingBody();

    // Completes what was sent on the wire, as the destructor does, and
    // makes the response what a new one on its session is: 200 OK, no
    // fields, no request, not sent; its version stays, for the server
    // connection sets each answer's from its request. A server connection
    // answers all its requests with one response this way; the fields keep
    // their storage.
    void reset();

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

    // Sends the opened file's part after the head, or leaves it to the
    // server connection.
    void sendFileBody(std::unique_ptr<class HTTPFileBody> pBody);
    // The range of the body's file that sendFilePart and sendOpenFilePart
    // send; RangeException, naming the file, when it reaches beyond its end.
    void sendFileBodyPart(std::unique_ptr<class HTTPFileBody> pBody, const std::string& name, UInt64 offset,
                          UInt64 length);

    HTTPServerSession& _session;
    HTTPServerRequestImpl* _pRequest;
    std::ostream* _pStream;
    // Set when sendBuffer() wrote a small answer whole, without a stream.
    bool _sentWhole;
    std::function<std::shared_ptr<void>()> _claimSlot;
    std::unique_ptr<TCPServerConnection::PendingOutput> _pPendingBody;

    friend class HTTPServerRequestImpl;
};

} // namespace Net
} // namespace Kivo

#endif
