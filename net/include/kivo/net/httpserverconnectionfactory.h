#ifndef KIVO_NET_HTTPSERVERCONNECTIONFACTORY_H
#define KIVO_NET_HTTPSERVERCONNECTIONFACTORY_H

#include "kivo/net/httprequesthandlerfactory.h"
#include "kivo/net/httpserverparams.h"
#include "kivo/net/tcpserverconnectionfactory.h"

namespace Kivo
{
namespace Net
{

// Makes one HTTP server connection per accepted socket, each with the
// server's parameters and handler factory.
class HTTPServerConnectionFactory : public TCPServerConnectionFactory
{
public:
    // A null handler factory is a null-pointer failure.
    HTTPServerConnectionFactory(HTTPServerParams::Ptr pParams, HTTPRequestHandlerFactory::Ptr pFactory);
    ~HTTPServerConnectionFactory() override;

    TCPServerConnection* createConnection(const StreamSocket& socket) override;

private:
    HTTPServerParams::Ptr _pParams;
    HTTPRequestHandlerFactory::Ptr _pFactory;
};

} // namespace Net
} // namespace Kivo

#endif
