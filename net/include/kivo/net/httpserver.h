#ifndef KIVO_NET_HTTPSERVER_H
#define KIVO_NET_HTTPSERVER_H

#include "kivo/net/httprequesthandlerfactory.h"
#include "kivo/net/httpserverparams.h"
#include "kivo/net/tcpserver.h"

namespace Kivo
{
namespace Net
{

// A TCP server whose connections speak HTTP: each accepted connection runs
// a request loop on a pool thread and asks the handler factory for the
// handler of each request. start(), stop() and the statistics are the TCP
// server's.
class HTTPServer : public TCPServer
{
public:
    // Uses the process-wide default thread pool.
    HTTPServer(HTTPRequestHandlerFactory::Ptr pFactory, const ServerSocket& socket,
               HTTPServerParams::Ptr pParams);
    HTTPServer(HTTPRequestHandlerFactory::Ptr pFactory, ThreadPool& threadPool, const ServerSocket& socket,
               HTTPServerParams::Ptr pParams);
    // Stops accepting; connections still open end on their own.
    ~HTTPServer() override;

    // Tells every open connection to close - at once when abortCurrent is
    // true, else after the request it is handling has been answered, which
    // this call waits for - and then stops the server.
    void stopAll(bool abortCurrent = false);

private:
    HTTPRequestHandlerFactory::Ptr _pFactory;
};

} // namespace Net
} // namespace Kivo

#endif
