#ifndef LAMPDEMO_REQUESTHANDLERS_H
#define LAMPDEMO_REQUESTHANDLERS_H

#include "lightservices/dimmablelight.h"

#include "kivo/logger.h"
#include "kivo/net/httprequesthandler.h"
#include "kivo/net/httprequesthandlerfactory.h"
#include "kivo/upnp/gena/listener.h"
#include "kivo/upnp/soap/listener.h"
#include "kivo/util/abstractconfiguration.h"

// Serves the light's description documents and status page, its UPnP
// control requests and its event subscriptions.
class RequestHandlerFactory : public Kivo::Net::HTTPRequestHandlerFactory
{
public:
    RequestHandlerFactory(LightServices::DimmableLight& light, Kivo::UPnP::SOAP::Listener* pSOAPListener,
                          Kivo::UPnP::GENA::Listener* pGENAListener);

    Kivo::Net::HTTPRequestHandler* createRequestHandler(const Kivo::Net::HTTPServerRequest& request) override;

private:
    LightServices::DimmableLight& _light;
    Kivo::UPnP::SOAP::Listener* _pSOAPListener;
    Kivo::UPnP::GENA::Listener* _pGENAListener;
    Kivo::Logger& _logger;
};

// The root device description, from the application's "upnp.device.*"
// settings; URLBase is the address the request came to.
class RootDeviceDescription : public Kivo::Net::HTTPRequestHandler
{
public:
    void handleRequest(Kivo::Net::HTTPServerRequest& request,
                       Kivo::Net::HTTPServerResponse& response) override;

    static std::string document(const Kivo::Util::AbstractConfiguration& config,
                                const std::string& hostAndPort);
};

// A fixed service description with its own modification time, answered
// with 304 when the client's copy is as new.
class ServiceDescription : public Kivo::Net::HTTPRequestHandler
{
public:
    enum Service
    {
        SWITCH_POWER,
        DIMMING
    };

    explicit ServiceDescription(Service service) : _service(service) {}
    void handleRequest(Kivo::Net::HTTPServerRequest& request,
                       Kivo::Net::HTTPServerResponse& response) override;

    static std::string document(Service service);

private:
    Service _service;
};

class IndexPage : public Kivo::Net::HTTPRequestHandler
{
public:
    explicit IndexPage(LightServices::DimmableLight& light) : _light(light) {}
    void handleRequest(Kivo::Net::HTTPServerRequest& request,
                       Kivo::Net::HTTPServerResponse& response) override;

private:
    LightServices::DimmableLight& _light;
};

class NotFoundPage : public Kivo::Net::HTTPRequestHandler
{
public:
    void handleRequest(Kivo::Net::HTTPServerRequest& request,
                       Kivo::Net::HTTPServerResponse& response) override;
};

#endif
