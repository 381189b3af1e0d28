#ifndef KIVO_TESTSUPPORT_UPNPDEVICEHOST_H
#define KIVO_TESTSUPPORT_UPNPDEVICEHOST_H

// A device served over UPnP control and eventing by one HTTP
// server on 127.0.0.1, which also serves fixed documents (descriptions)
// and the NOTIFY requests of a control point in the same process.

#include "kivo/drovik/orb.h"
#include "kivo/net/httprequesthandler.h"
#include "kivo/net/httprequesthandlerfactory.h"
#include "kivo/net/httpserver.h"
#include "kivo/net/httpserverparams.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/net/multicastsocket.h"
#include "kivo/net/networkinterface.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socketaddress.h"
#include "kivo/numberformatter.h"
#include "kivo/threadpool.h"
#include "kivo/upnp/gena/listener.h"
#include "kivo/upnp/gena/requesthandler.h"
#include "kivo/upnp/gena/transport.h"
#include "kivo/upnp/gena/transportfactory.h"
#include "kivo/upnp/soap/listener.h"
#include "kivo/upnp/soap/requesthandler.h"
#include "kivo/upnp/soap/transport.h"
#include "kivo/upnp/soap/transportfactory.h"
#include "kivo/upnp/ssdp/advertisement.h"
#include "kivo/upnp/ssdp/ssdpresponder.h"
#include "kivo/upnp/urn.h"
#include "kivo/uri.h"
#include "kivo/util/timer.h"
#include "kivo/uuid.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Kivo
{
namespace Test
{

class UPnPDeviceHost
{
public:
    // Where an object is reached: its control URL and its event URL.
    struct Published
    {
        std::string controlURI;
        std::string eventURI;
    };
    // Registers a service object with a listener and returns its URI.
    using Registration = std::function<std::string(const std::string& listenerId)>;

    // Serves on an ephemeral port of address (loopback unless given).
    explicit UPnPDeviceHost(const std::string& address = "127.0.0.1")
        : _socket(Kivo::Net::SocketAddress(address, 0)), _pool(1, 8)
    {
        endPoint =
            address + ":" + Kivo::NumberFormatter::format(static_cast<unsigned>(_socket.address().port()));
        pControl = new Kivo::UPnP::SOAP::Listener(endPoint);
        pEventing = new Kivo::UPnP::GENA::Listener(endPoint, _timer);
        _controlId = _orb.registerListener(pControl);
        _eventingId = _orb.registerListener(pEventing);
        Kivo::UPnP::SOAP::TransportFactory::registerFactory(false);
        Kivo::UPnP::GENA::TransportFactory::registerFactory();
        Kivo::Net::HTTPServerParams::Ptr pParams(new Kivo::Net::HTTPServerParams);
        pParams->setMaxThreads(8);
        _pServer.reset(new Kivo::Net::HTTPServer(new Requests(*this), _pool, _socket, pParams));
        _pServer->start();
    }

    ~UPnPDeviceHost()
    {
        _pServer->stopAll(true);
        _pool.joinAll();
        _timer.cancel(true);
        Kivo::ThreadPool::defaultPool().joinAll();
        _orb.unregisterListener(_controlId, true);
        _orb.unregisterListener(_eventingId, true);
        Kivo::UPnP::SOAP::TransportFactory::unregisterFactory();
        Kivo::UPnP::GENA::TransportFactory::unregisterFactory();
    }

    UPnPDeviceHost(const UPnPDeviceHost&) = delete;
    UPnPDeviceHost& operator=(const UPnPDeviceHost&) = delete;

    // Registers an object for control and for eventing and switches its
    // events on; enableEvents is the server helper's.
    Published publish(const Registration& registerWith,
                      const std::function<void(const std::string&, const std::string&)>& enableEvents)
    {
        Published published{registerWith(_controlId), registerWith(_eventingId)};
        enableEvents(published.eventURI, Kivo::UPnP::GENA::Transport::PROTOCOL);
        return published;
    }

    // Serves body as text/xml at path.
    void serveDocument(const std::string& path, const std::string& body)
    {
        std::lock_guard<std::mutex> lock(_documentsMutex);
        _documents[path] = body;
    }

    static std::string pathOf(const std::string& uri) { return Kivo::URI(uri).getPath(); }

    // An SSDP socket on the group, over loopback: for a namespace whose
    // loopback carries multicast.
    static Kivo::Net::MulticastSocket loopbackSSDPSocket()
    {
        Kivo::Net::MulticastSocket socket(
            Kivo::Net::SocketAddress(Kivo::Net::IPAddress(), Kivo::UPnP::SSDP::SSDPResponder::MULTICAST_PORT),
            true);
        socket.joinGroup(
            Kivo::Net::IPAddress(Kivo::UPnP::SSDP::SSDPResponder::MULTICAST_HOST),
            Kivo::Net::NetworkInterface::forName("lo", Kivo::Net::NetworkInterface::REQUIRE_IPV4));
        socket.setLoopback(true);
        socket.setTimeToLive(1);
        return socket;
    }

    // Announces a root device of the type (root, device and type
    // advertisements, the description at location) on the loopback SSDP
    // socket while body runs, then stops without byebye.
    static void whileAnnounced(const std::string& udn, const std::string& deviceType,
                               const std::string& location, const std::function<void()>& body)
    {
        Kivo::UPnP::SSDP::SSDPResponder responder(loopbackSSDPSocket());
        const Kivo::UUID uuid(udn);
        using Kivo::UPnP::SSDP::Advertisement;
        responder.publish(new Advertisement(Advertisement::AD_ROOT_DEVICE, uuid, location, 1800));
        responder.publish(new Advertisement(Advertisement::AD_DEVICE, uuid, location, 1800));
        responder.publish(new Advertisement(uuid, Kivo::UPnP::URN(deviceType), location, 1800));
        responder.start();
        body();
        responder.stop(Kivo::UPnP::SSDP::SSDPResponder::STOP_SILENT);
    }

    std::string endPoint;
    Kivo::AutoPtr<Kivo::UPnP::SOAP::Listener> pControl;
    Kivo::AutoPtr<Kivo::UPnP::GENA::Listener> pEventing;

private:
    class Document : public Kivo::Net::HTTPRequestHandler
    {
    public:
        explicit Document(const std::string& body) : _body(body) {}
        void handleRequest(Kivo::Net::HTTPServerRequest&, Kivo::Net::HTTPServerResponse& response) override
        {
            response.setContentType("text/xml; charset=\"utf-8\"");
            response.sendBuffer(_body.data(), _body.size());
        }

    private:
        std::string _body;
    };

    // Documents by path, control requests to the control listener,
    // everything else (SUBSCRIBE, UNSUBSCRIBE, NOTIFY) to the eventing one.
    class Requests : public Kivo::Net::HTTPRequestHandlerFactory
    {
    public:
        explicit Requests(UPnPDeviceHost& host) : _host(host) {}

        Kivo::Net::HTTPRequestHandler*
        createRequestHandler(const Kivo::Net::HTTPServerRequest& request) override
        {
            {
                std::lock_guard<std::mutex> lock(_host._documentsMutex);
                auto document = _host._documents.find(request.getURI());
                if (document != _host._documents.end())
                    return new Document(document->second);
            }
            if (request.getURI().compare(0, 14, "/upnp-control/") == 0)
                return new Kivo::UPnP::SOAP::RequestHandler(*_host.pControl);
            return new Kivo::UPnP::GENA::RequestHandler(*_host.pEventing);
        }

    private:
        UPnPDeviceHost& _host;
    };

    Kivo::Drovik::ORB& _orb = Kivo::Drovik::ORB::instance();
    Kivo::Net::ServerSocket _socket;
    Kivo::ThreadPool _pool;
    Kivo::Util::Timer _timer;
    std::string _controlId;
    std::string _eventingId;
    // Documents may be added while the server answers requests.
    std::mutex _documentsMutex;
    std::map<std::string, std::string> _documents;
    std::unique_ptr<Kivo::Net::HTTPServer> _pServer;
};

} // namespace Test
} // namespace Kivo

#endif
