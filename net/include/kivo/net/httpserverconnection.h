#ifndef KIVO_NET_HTTPSERVERCONNECTION_H
#define KIVO_NET_HTTPSERVERCONNECTION_H

#include "kivo/mutex.h"
#include "kivo/net/httprequesthandlerfactory.h"
#include "kivo/net/httpresponse.h"
#include "kivo/net/httpserverparams.h"
#include "kivo/net/tcpserverconnection.h"

#include <atomic>
#include <memory>

namespace Kivo
{
namespace Net
{

class HTTPServerRequestImpl;
class HTTPServerResponseImpl;
class HTTPServerSession;

// Serves the requests of one accepted connection, one after the other, each
// through a handler from the factory; answers malformed requests and
// bodies (400), requests without a handler (501) and failing handlers (500),
// sends the response a handler left unsent, and keeps the connection open as
// long as client, parameters and handler agree. Between requests, and while
// a request head is still incomplete, the connection waits for input
// without holding a worker (TCPServerConnection::resumeOnInput); run() goes
// on where it left off. A file body is sent by the server as the client
// reads it, also without a worker, and the loop goes on afterwards.
class HTTPServerConnection : public TCPServerConnection
{
public:
    // A null handler factory is a null-pointer failure. Listens to the
    // factory's serverStopped event while it lives.
    HTTPServerConnection(const StreamSocket& socket, HTTPServerParams::Ptr pParams,
                         HTTPRequestHandlerFactory::Ptr pFactory);
    ~HTTPServerConnection() override;

    // The request loop, up to the end of the connection or the next wait
    // for input.
    void run() override;

protected:
    // Ends the connection: at once when abortCurrent is true, else once the
    // request being handled has been answered.
    void onServerStopped(const bool& abortCurrent);
    // Sends an HTTP/1.1 answer with the status, Connection "Close" and no
    // body, and ends keep-alive; a failure to send it is ignored.
    void sendErrorResponse(HTTPServerSession& session, HTTPResponse::HTTPStatus status);

private:
    // Reads, handles and answers one request whose head is buffered; false
    // when there was no request after all.
    bool serveRequest(HTTPServerSession& session);
    // Wakes the connection thread wherever it blocks on the socket. The
    // descriptor itself is closed by the connection thread only, so no other
    // thread ever acts on a descriptor number that may have been reused.
    void shutdownSocket();
    // Closes the socket on the connection thread, after which shutdownSocket
    // leaves it alone.
    void closeSocket();

    HTTPServerParams::Ptr _pParams;
    HTTPRequestHandlerFactory::Ptr _pFactory;
    std::atomic<bool> _stopped;
    // Set for the whole of one request, before _stopped is looked at;
    // onServerStopped sets _stopped before it looks at this, so either the
    // request is not served or the stop waits for its answer. A flag where
    // a lock would cost two calls a request for a stop that comes once.
    std::atomic<bool> _serving;
    // Orders shutdownSocket against closeSocket.
    FastMutex _socketMutex;
    bool _socketClosed;
    // Made by the first run; kept while the connection waits for input.
    std::unique_ptr<HTTPServerSession> _pSession;
    // The response and the request of every exchange on the connection,
    // made with the first and reset after each; the session outlives them.
    std::unique_ptr<HTTPServerResponseImpl> _pResponse;
    std::unique_ptr<HTTPServerRequestImpl> _pRequest;
    bool _waitingForInput;
    // A file body the last request's handler left, sent by the server as
    // the client reads it.
    std::unique_ptr<PendingOutput> _pPendingBody;
};

} // namespace Net
} // namespace Kivo

#endif
