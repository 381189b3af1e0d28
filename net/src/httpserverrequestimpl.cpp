#include "kivo/net/httpserverrequestimpl.h"

#include "httprequestheadcheck.h"
#include "kivo/bugcheck.h"
#include "kivo/net/httpchunkedstream.h"
#include "kivo/net/httpfixedlengthstream.h"
#include "kivo/net/httpheaderstream.h"
#include "kivo/net/httpserverresponseimpl.h"
#include "kivo/net/httpserversession.h"
#include "kivo/stringfunctions.h"

namespace Kivo
{
namespace Net
{

namespace
{

const std::string EXPECT_CONTINUE = "100-continue";

} // namespace

const std::string HTTPServerRequestImpl::EXPECT = "Expect";

HTTPServerRequestImpl::HTTPServerRequestImpl(HTTPServerResponseImpl& response, HTTPServerSession& session,
                                             HTTPServerParams* pParams)
    : _response(response), _session(session), _pStream(nullptr), _pParams(pParams, true),
      _headRead(readHead()), _clientAddress(session.clientAddress()), _serverAddress(session.serverAddress()),
      _headStatus(HTTPResponse::HTTP_OK)
{
    openBody();
}

void HTTPServerRequestImpl::openBody()
{
    RequestFraming framing;
    _headStatus = checkRequestHead(*this, framing);
    // A refused head gets no body stream: its framing is not believed.
    if (_headStatus == HTTPResponse::HTTP_OK)
    {
        _bodyChunked = framing.chunked;
        _bodyLength = framing.length;
        _pStream = createBodyStream(framing.chunked, framing.length);
    }
    else
    {
        _noBody = true;
    }
}

void HTTPServerRequestImpl::reset()
{
    delete _pStream;
    _pStream = nullptr;
    _noBody = false;
    _bodyChunked = false;
    _bodyLength = 0;
    _headStatus = HTTPResponse::HTTP_OK;
    clear();
    setFieldLimit(DEFAULT_FIELD_LIMIT);
}

void HTTPServerRequestImpl::readNext()
{
    // The addresses are the session's, taken with the first head.
    readHead();
    openBody();
}

bool HTTPServerRequestImpl::readHead()
{
    // The head is read before the addresses are asked for: a peer that has
    // gone is reported as the end of its requests, not as a socket error.
    _response.attachRequest(this);
    if (!_session.readRequestHead(*this))
    {
        HTTPHeaderInputStream headerStream(_session);
        read(headerStream);
    }
    return true;
}

HTTPServerRequestImpl::~HTTPServerRequestImpl()
{
    delete _pStream;
}

std::istream* HTTPServerRequestImpl::createBodyStream(bool chunked, Int64 length)
{
    // A body that cannot be framed, or is cut short, reaches the handler as
    // the MessageException itself, so the client is answered 400 and the
    // handler never takes part of a body for the whole of it.
    std::istream* pStream = nullptr;
    if (chunked)
    {
        pStream = new HTTPChunkedInputStream(_session);
    }
    else
    {
        // Without Content-Length (and not chunked) a request has no body,
        // whatever its method (RFC 9112 section 6.3): it is answered at once.
        // A request without a body (most are) gets its empty body stream
        // only when it is asked for.
        _noBody = length == 0;
        if (_noBody)
            return nullptr;
        pStream = new HTTPFixedLengthInputStream(_session, length);
    }
    pStream->exceptions(std::ios::badbit);
    return pStream;
}

std::istream& HTTPServerRequestImpl::stream()
{
    if (!_pStream)
        _pStream = new HTTPFixedLengthInputStream(_session, Int64(0));
    return *_pStream;
}

bool HTTPServerRequestImpl::expectContinue() const
{
    static const std::string none;
    const std::string& expect = get(EXPECT, none);
    return !expect.empty() && icompare(expect, EXPECT_CONTINUE) == 0;
}

bool HTTPServerRequestImpl::headSaysNoBody() const
{
    return _noBody;
}

HTTPResponse::HTTPStatus HTTPServerRequestImpl::headStatus() const
{
    return _headStatus;
}

const SocketAddress& HTTPServerRequestImpl::clientAddress() const
{
    return _clientAddress;
}

const SocketAddress& HTTPServerRequestImpl::serverAddress() const
{
    return _serverAddress;
}

const HTTPServerParams& HTTPServerRequestImpl::serverParams() const
{
    KIVO_ASSERT_NOT_NULL(_pParams.get());
    return *_pParams;
}

HTTPServerResponse& HTTPServerRequestImpl::response() const
{
    return _response;
}

} // namespace Net
} // namespace Kivo
