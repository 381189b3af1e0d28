#include "kivo/net/httpserverconnection.h"

#include "httpheadreader.h"

#include "kivo/bugcheck.h"
#include "kivo/datetimeformat.h"
#include "kivo/datetimeformatter.h"
#include "kivo/delegate.h"
#include "kivo/net/httprequesthandler.h"
#include "kivo/net/httpserverrequestimpl.h"
#include "kivo/net/httpserverresponseimpl.h"
#include "kivo/net/httpserversession.h"
#include "kivo/net/netexception.h"
#include "kivo/scopedlock.h"
#include "kivo/timestamp.h"

#include <chrono>
#include <memory>
#include <thread>

namespace Kivo
{
namespace Net
{

namespace
{

// The connection whose request this thread serves, if any.
thread_local const HTTPServerConnection* tpServed = nullptr;

} // namespace

namespace
{

const std::string SERVER = "Server";
const Timespan BODY_END_PROBE_TIMEOUT(0, 1000);

typedef Delegate<HTTPServerConnection, const bool, false> StoppedDelegate;

// The Date field of an answer given now: formatted once a second per thread,
// as it changes no more often.
const std::string& currentDate()
{
    thread_local Timestamp::TimeVal formattedSecond = -1;
    thread_local std::string formatted;
    const Timestamp now;
    const Timestamp::TimeVal second = now.epochMicroseconds() / Timestamp::resolution();
    if (second != formattedSecond)
    {
        formatted = DateTimeFormatter::format(now, DateTimeFormat::HTTP_FORMAT, DateTimeFormatter::UTC);
        formattedSecond = second;
    }
    return formatted;
}

// Whether the handler has taken the whole request body from the session.
// What it left there would otherwise be read as the next request, letting
// the client slip a request past whatever vetted the first one.
bool bodyConsumed(HTTPServerRequestImpl& request, HTTPServerSession& session)
{
    // The framing the body was read with, decided once from the head.
    const bool noBody = request.headSaysNoBody();
    if (noBody)
        return true;
    std::istream& body = request.stream();
    if (body.eof())
        return true;
    if (!body.good())
        return false;
    // A body stream at its end answers peek without reading; one that is
    // not may have to wait for the client, which it does for a moment only.
    // A stream that runs into that time-out goes bad, and does not count.
    bool atEnd = false;
    try
    {
        // The session's timeout is the socket's receive timeout.
        session.socket().setReceiveTimeout(BODY_END_PROBE_TIMEOUT);
        atEnd = body.peek() == std::istream::traits_type::eof() && body.eof();
        session.socket().setReceiveTimeout(session.getTimeout());
    }
    catch (const Exception&)
    {
        atEnd = false;
    }
    return atEnd;
}

// Whether the request's body has not all come and is put aside to be
// awaited as a head is, without a worker; not when the client waits to be
// told to send it. The framing is the one the head check found, which the
// body stream reads by.
bool bodyAwaited(HTTPServerRequestImpl& request, HTTPServerSession& session)
{
    if (request.headSaysNoBody() || request.expectContinue())
        return false;
    if (request.bodyChunked())
        return session.awaitChunkedBody(request);
    return request.bodyLength() > 0 && session.awaitBody(request, request.bodyLength());
}

// Sends the answer a handler returned without sending, as the handler left
// it. It has no body, which Content-Length 0 says where a body could follow,
// so the connection can stay open.
void sendAsLeft(const HTTPServerRequest& request, HTTPServerResponse& response)
{
    const int status = response.getStatus();
    const bool bodyAllowed = request.getMethod() != HTTPRequest::HTTP_HEAD && status >= 200 &&
                             status != HTTPResponse::HTTP_NO_CONTENT &&
                             status != HTTPResponse::HTTP_NOT_MODIFIED;
    if (bodyAllowed && !response.getChunkedTransferEncoding() && !response.has(HTTPMessage::CONTENT_LENGTH))
        response.setContentLength(0);
    response.send();
}

} // namespace

HTTPServerConnection::HTTPServerConnection(const StreamSocket& socket, HTTPServerParams::Ptr pParams,
                                           HTTPRequestHandlerFactory::Ptr pFactory)
    : TCPServerConnection(socket), _pParams(pParams), _pFactory(pFactory), _stopped(false), _serving(false),
      _socketClosed(false), _waitingForInput(false)
{
    KIVO_ASSERT_NOT_NULL(pFactory);
    KIVO_ASSERT_NOT_NULL(pParams);
    _pFactory->serverStopped += StoppedDelegate(this, &HTTPServerConnection::onServerStopped);
}

HTTPServerConnection::~HTTPServerConnection()
{
    _pFactory->serverStopped -= StoppedDelegate(this, &HTTPServerConnection::onServerStopped);
}

void HTTPServerConnection::run()
{
    if (!_pSession)
    {
        _pSession.reset(new HTTPServerSession(socket(), _pParams));
        _pSession->giveWayWhen([this] { return connectionsWaiting(); });
    }
    HTTPServerSession& session = *_pSession;
    // Closes the connection on every way out but a wait for input.
    struct CloseOnExit
    {
        HTTPServerConnection& connection;
        bool waiting;
        ~CloseOnExit()
        {
            if (!waiting)
                connection.closeSocket();
        }
    } closeOnExit{*this, false};

    // A run after a wait in the server's poller has input.
    bool inputSignalled = _waitingForInput;
    _waitingForInput = false;
    while (!_stopped)
    {
        const HTTPServerSession::RequestState state = session.nextRequest(inputSignalled);
        inputSignalled = false;
        if (state == HTTPServerSession::NO_MORE_REQUESTS)
            break;
        if (state == HTTPServerSession::REQUEST_AWAITED)
        {
            if (resumeOnInput(session.awaitDeadline()))
            {
                _waitingForInput = true;
                closeOnExit.waiting = true;
                return;
            }
            // Not run by a server: the wait is this thread's.
            inputSignalled = session.waitForInput();
            continue;
        }
        if (!serveRequest(session))
            break;
        if (_pPendingBody)
        {
            resumeAfterOutput(std::move(_pPendingBody), _pParams->getSendTimeout());
            closeOnExit.waiting = true;
            return;
        }
    }
}

bool HTTPServerConnection::serveRequest(HTTPServerSession& session)
{
    try
    {
        struct Serving
        {
            HTTPServerConnection& connection;
            const HTTPServerConnection* pOuter;
            explicit Serving(HTTPServerConnection& served) : connection(served), pOuter(tpServed)
            {
                connection._serving.store(true);
                tpServed = &connection;
            }
            ~Serving()
            {
                tpServed = pOuter;
                connection._serving.store(false, std::memory_order_release);
            }
        } servingNow(*this);
        if (_stopped)
            return true;
        // After each exchange the request and the response are made new
        // again, the answer completed on the wire first, as their
        // destructors would.
        struct ResetOnExit
        {
            std::unique_ptr<HTTPServerRequestImpl>& pRequest;
            HTTPServerResponseImpl& response;
            ~ResetOnExit()
            {
                if (pRequest)
                    pRequest->reset();
                response.reset();
            }
        };
        if (!_pResponse)
            _pResponse.reset(new HTTPServerResponseImpl(session));
        HTTPServerResponseImpl& response = *_pResponse;
        ResetOnExit resetOnExit{_pRequest, response};
        if (_pRequest)
            _pRequest->readNext();
        else
            _pRequest.reset(new HTTPServerRequestImpl(response, session, _pParams.get()));
        HTTPServerRequestImpl& request = *_pRequest;
        if (runByServer())
            response.deferFileBodies([this] { return claimOutputSlot(); });
        session.requestHeadReceived(!request.headSaysNoBody());
        if (request.headStatus() != HTTPResponse::HTTP_OK)
        {
            // Nothing behind a head that may be framed two ways can be
            // trusted to be the next request.
            sendErrorResponse(session, request.headStatus());
            return true;
        }
        if (bodyAwaited(request, session))
            return true;

        response.set(HTTPResponse::DATE, currentDate());
        response.setVersion(request.getVersion());
        response.setKeepAlive(_pParams->getKeepAlive() && request.getKeepAlive() && session.canKeepAlive());
        const std::string& server = _pParams->getSoftwareVersion();
        if (!server.empty())
            response.set(SERVER, server);
        try
        {
            std::unique_ptr<HTTPRequestHandler> pHandler(_pFactory->createRequestHandler(request));
            if (pHandler)
            {
                if (request.expectContinue())
                    response.sendContinue();
                pHandler->handleRequest(request, response);
                if (!response.sent())
                    sendAsLeft(request, response);
                session.setKeepAlive(_pParams->getKeepAlive() && response.getKeepAlive() &&
                                     session.canKeepAlive() && bodyConsumed(request, session));
                _pPendingBody = response.takePendingBody();
            }
            else
            {
                sendErrorResponse(session, HTTPResponse::HTTP_NOT_IMPLEMENTED);
            }
        }
        catch (const MessageException&)
        {
            // The request, its body included, is malformed (a chunk size
            // that is not a number, say): the client is told so, and the
            // connection ends, since nothing behind it can be framed.
            if (!response.sent())
                sendErrorResponse(session, HTTPResponse::HTTP_BAD_REQUEST);
            session.setKeepAlive(false);
        }
        catch (const std::exception&)
        {
            // Whatever the handler's failure (memory ran out, say), this
            // request is answered; the server goes on with the next one.
            if (!response.sent())
                sendErrorResponse(session, HTTPResponse::HTTP_INTERNAL_SERVER_ERROR);
            throw;
        }
    }
    catch (const NoMessageException&)
    {
        return false;
    }
    catch (const MessageException& exc)
    {
        // A head line longer than the reader takes is refused as too large
        // (RFC 6585 section 5), any other malformed head as a bad request.
        static_assert(HeadReader::HEAD_TOO_LARGE == HTTPResponse::HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE,
                      "the reader's code is the status");
        sendErrorResponse(session, exc.code() == HeadReader::HEAD_TOO_LARGE
                                       ? HTTPResponse::HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE
                                       : HTTPResponse::HTTP_BAD_REQUEST);
    }
    return true;
}

void HTTPServerConnection::sendErrorResponse(HTTPServerSession& session, HTTPResponse::HTTPStatus status)
{
    try
    {
        HTTPServerResponseImpl response(session);
        response.setVersion(HTTPMessage::HTTP_1_1);
        response.setStatusAndReason(status);
        response.setKeepAlive(false);
        response.send();
    }
    catch (...)
    {
        // The peer may be gone already; the connection closes after this either way.
    }
    session.setKeepAlive(false);
}

void HTTPServerConnection::onServerStopped(const bool& abortCurrent)
{
    _stopped = true;
    if (abortCurrent)
    {
        shutdownSocket();
    }
    else
    {
        // A handler that stops the server answers its own request: the
        // connection ends after it, as it sees it is stopped.
        if (tpServed == this)
            return;
        // The request being served is answered first.
        for (int looks = 0; _serving.load(); ++looks)
        {
            if (looks < 100)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        shutdownSocket();
    }
}

void HTTPServerConnection::shutdownSocket()
{
    ScopedLock<FastMutex> lock(_socketMutex);
    if (_socketClosed)
        return;
    try
    {
        socket().shutdown();
    }
    catch (...)
    {
        // Already shut down or reset by the peer: nothing left to wake.
    }
}

void HTTPServerConnection::closeSocket()
{
    ScopedLock<FastMutex> lock(_socketMutex);
    _socketClosed = true;
    try
    {
        socket().close();
    }
    catch (...)
    {
        // The descriptor is released even when close() reports an error; nothing is left to undo.
    }
}

} // namespace Net
} // namespace Kivo
