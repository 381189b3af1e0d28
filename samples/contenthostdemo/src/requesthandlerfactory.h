#ifndef CONTENTHOSTDEMO_REQUESTHANDLERFACTORY_H
#define CONTENTHOSTDEMO_REQUESTHANDLERFACTORY_H

// The media server's HTTP requests: description documents under "/upnp/",
// UPnP control under "/upnp-control/", GENA subscriptions under
// "/upnp-eventing/", media files under "/media/" and the pages.

#include "kivo/logger.h"
#include "kivo/net/httprequesthandler.h"
#include "kivo/net/httprequesthandlerfactory.h"

#include <string>

namespace Kivo
{
namespace UPnP
{
namespace SOAP
{
class Listener;
}
namespace GENA
{
class Listener;
}
} // namespace UPnP
} // namespace Kivo

// The root device description, built from the configuration per request.
class RootDeviceDescription : public Kivo::Net::HTTPRequestHandler
{
public:
    void handleRequest(Kivo::Net::HTTPServerRequest& request,
                       Kivo::Net::HTTPServerResponse& response) override;
};

// The connection manager's service description.
class ConnectionManager1 : public Kivo::Net::HTTPRequestHandler
{
public:
    void handleRequest(Kivo::Net::HTTPServerRequest& request,
                       Kivo::Net::HTTPServerResponse& response) override;
};

// The content directory's service description.
class ContentDirectory1 : public Kivo::Net::HTTPRequestHandler
{
public:
    void handleRequest(Kivo::Net::HTTPServerRequest& request,
                       Kivo::Net::HTTPServerResponse& response) override;
};

class IndexPage : public Kivo::Net::HTTPRequestHandler
{
public:
    void handleRequest(Kivo::Net::HTTPServerRequest& request,
                       Kivo::Net::HTTPServerResponse& response) override;
};

class NotFoundPage : public Kivo::Net::HTTPRequestHandler
{
public:
    void handleRequest(Kivo::Net::HTTPServerRequest& request,
                       Kivo::Net::HTTPServerResponse& response) override;
};

// The two service description documents as served: the ones the media
// server device library was generated from.
const std::string& connectionManagerDescription();
const std::string& contentDirectoryDescription();

class RequestHandlerFactory : public Kivo::Net::HTTPRequestHandlerFactory
{
public:
    // The listeners are not owned and must outlive the factory.
    RequestHandlerFactory(const std::string& mediaPath, Kivo::UPnP::SOAP::Listener* pSOAPListener,
                          Kivo::UPnP::GENA::Listener* pGENAListener);

    Kivo::Net::HTTPRequestHandler* createRequestHandler(const Kivo::Net::HTTPServerRequest& request) override;

private:
    std::string _mediaPath;
    Kivo::UPnP::SOAP::Listener* _pSOAPListener;
    Kivo::UPnP::GENA::Listener* _pGENAListener;
    Kivo::Logger& _logger;
};

#endif
