#include "kivo/net/httpserver.h"

#include "kivo/net/httpserverconnectionfactory.h"
#include "kivo/reportederrors.h"

namespace Kivo
{
namespace Net
{

HTTPServer::HTTPServer(HTTPRequestHandlerFactory::Ptr pFactory, const ServerSocket& socket,
                       HTTPServerParams::Ptr pParams)
    : HTTPServer(pFactory, ThreadPool::defaultPool(), socket, pParams)
{
}

HTTPServer::HTTPServer(HTTPRequestHandlerFactory::Ptr pFactory, ThreadPool& threadPool,
                       const ServerSocket& socket, HTTPServerParams::Ptr pParams)
    : TCPServer(new HTTPServerConnectionFactory(pParams, pFactory), threadPool, socket, pParams),
      _pFactory(pFactory)
{
}

HTTPServer::~HTTPServer()
{
    // The accept thread runs on this object: it is joined before the base's
    // destructor begins, which changes the object's type under that thread.
    callReportingErrors([this] { stop(); });
}

void HTTPServer::stopAll(bool abortCurrent)
{
    _pFactory->serverStopped(this, abortCurrent);
    stop();
}

} // namespace Net
} // namespace Kivo
