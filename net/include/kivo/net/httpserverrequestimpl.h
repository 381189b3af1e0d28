#ifndef KIVO_NET_HTTPSERVERREQUESTIMPL_H
#define KIVO_NET_HTTPSERVERREQUESTIMPL_H

#include "kivo/net/httpresponse.h"
#include "kivo/net/httpserverparams.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/socketaddress.h"

namespace Kivo
{
namespace Net
{

class HTTPServerResponseImpl;
class HTTPServerSession;

// The request the server connection reads from its session: constructing it
// reads the head and opens the stream for the body.
class HTTPServerRequestImpl : public HTTPServerRequest
{
public:
    // Attaches itself to the response, reads the head (NoMessageException
    // when the client sent nothing, MessageException on a malformed head or
    // a Content-Length that is not a non-negative number) and opens the body
    // stream (an empty body's when it is first asked for).
    HTTPServerRequestImpl(HTTPServerResponseImpl& response, HTTPServerSession& session,
                          HTTPServerParams* pParams);
    // Deletes the body stream without reading what is left of the body.
    ~HTTPServerRequestImpl() override;

    std::istream& stream() override;
    bool expectContinue() const override;
    const SocketAddress& clientAddress() const override;
    const SocketAddress& serverAddress() const override;
    const HTTPServerParams& serverParams() const override;
    HTTPServerResponse& response() const override;
    // Whether the head, as read, said the request has no body: not chunked,
    // and a Content-Length of 0 or none.
    bool headSaysNoBody() const;
    // How the head, checked, frames the body: chunked, or the length of its
    // Content-Length (0 without one, or when the head was refused).
    bool bodyChunked() const { return _bodyChunked; }
    Int64 bodyLength() const { return _bodyLength; }
    // HTTP_OK, or the status with which a head that cannot be served as it
    // frames itself (two lengths, say, or an unsupported version) is
    // refused before the connection closes; a refused request has no body.
    HTTPResponse::HTTPStatus headStatus() const;

    // Makes the request ready for the next head, as a new one is: no
    // fields, no body stream (deleted, as the destructor does). The method,
    // URI and version stay until the next head, which replaces them all.
    void reset();
    // Reads the session's next head into the request, once reset, and opens
    // its body stream, exactly as the constructor does, throwing as it
    // does. A server connection serves all its requests with one request
    // this way; the fields keep their storage.
    void readNext();

    static const std::string EXPECT;

private:
    // The stream that delimits the body as the head, checked, says (chunked,
    // or length octets, 0 without Content-Length); null for an empty body.
    std::istream* createBodyStream(bool chunked, Int64 length);
    // Attaches the request to its response and reads its head; run before
    // the addresses are taken from the session, which come after it.
    bool readHead();
    // Checks the head once it is read (headStatus) and opens its body stream.
    void openBody();

    HTTPServerResponseImpl& _response;
    HTTPServerSession& _session;
    std::istream* _pStream;
    HTTPServerParams::Ptr _pParams;
    bool _headRead;
    SocketAddress _clientAddress;
    SocketAddress _serverAddress;
    HTTPResponse::HTTPStatus _headStatus;
    bool _noBody = false;
    bool _bodyChunked = false;
    Int64 _bodyLength = 0;
};

} // namespace Net
} // namespace Kivo

#endif
