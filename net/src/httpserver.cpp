#include "kivo/net/httpserver.h"

#include "kivo/net/httpserverconnectionfactory.h"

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

HTTPServer::~HTTPServer() {}

void HTTPServer::stopAll(bool abortCurrent)
{
    _pFactory->serverStopped(this, abortCurrent);
    stop();
}

} // namespace Net
} // namespace Kivo
