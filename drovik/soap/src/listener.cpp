#include "kivo/drovik/soap/listener.h"
#include "kivo/drovik/uriutility.h"

#include "kivo/drovik/soap/soaprequesthandlerfactory.h"
#include "kivo/drovik/soap/transport.h"
#include "kivo/net/httpserver.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socketaddress.h"

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

namespace
{

const int LISTEN_BACKLOG = 64;

} // namespace

Listener::Listener(const std::string& endPoint, const std::string& wsdlPath,
                   Kivo::Net::HTTPServerParams::Ptr pParams)
    : Listener(endPoint, wsdlPath,
               Kivo::Net::ServerSocket(Kivo::Net::SocketAddress(endPoint), LISTEN_BACKLOG), pParams)
{
    _secure = false;
}

Listener::Listener(const std::string& endPoint, const std::string& wsdlPath,
                   const Kivo::Net::ServerSocket& socket, Kivo::Net::HTTPServerParams::Ptr pParams)
    : Kivo::Drovik::Listener(endPoint), _secure(socket.secure()), _chunked(true), _compression(true),
      _mtom(false)
{
    _pHTTPServer = new Kivo::Net::HTTPServer(new SOAPRequestHandlerFactory(*this, wsdlPath), socket, pParams);
}

Listener::Listener(const std::string& endPoint, Protocol protocol)
    : Kivo::Drovik::Listener(endPoint), _secure(protocol == PROTOCOL_HTTPS), _chunked(true),
      _compression(true), _mtom(false)
{
}

Listener::~Listener()
{
    // Request handlers refer to this listener: open connections are shut
    // down, then the requests still being served are waited for, so none
    // outlives it.
    if (!_pHTTPServer.isNull())
    {
        _pHTTPServer->stopAll(true);
        _pHTTPServer->stopAll(false);
    }
}

void Listener::start()
{
    if (!_pHTTPServer.isNull())
        _pHTTPServer->start();
}

void Listener::stop()
{
    if (!_pHTTPServer.isNull())
        _pHTTPServer->stop();
}

const std::string& Listener::protocol() const
{
    return Transport::PROTOCOL;
}

std::string Listener::createURI(const std::string& typeId, const std::string& objectId)
{
    return (_secure ? "https://" : "http://") + endPoint() +
           URIUtility::createURIPath(objectId, typeId, protocol());
}

// Objects served here are found by the URI createURI gives them, in the
// broker's own table: no other URI reaches them directly.
bool Listener::handlesURI(const std::string&)
{
    return false;
}

// The broker keeps the objects and finds the skeleton for each request:
// this listener holds nothing per object.
void Listener::registerObject(Kivo::AutoPtr<RemoteObject>, Kivo::AutoPtr<Skeleton>) {}

void Listener::unregisterObject(Kivo::AutoPtr<RemoteObject>) {}

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo
