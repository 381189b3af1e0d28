#include "kivo/upnp/soap/listener.h"
#include "kivo/drovik/uriutility.h"

#include "kivo/upnp/soap/transport.h"

namespace Kivo
{
namespace UPnP
{
namespace SOAP
{

Listener::Listener(const std::string& endPoint) : Kivo::Drovik::Listener(endPoint) {}

Listener::~Listener() = default;

void Listener::start() {}

void Listener::stop() {}

const std::string& Listener::protocol() const
{
    return Transport::PROTOCOL;
}

std::string Listener::createURI(const std::string& typeId, const std::string& objectId)
{
    return "http://" + endPoint() + Kivo::Drovik::URIUtility::createURIPath(objectId, typeId, protocol());
}

// Objects served here are found by the URI createURI gives them, in the
// broker's own table: no other URI reaches them directly.
bool Listener::handlesURI(const std::string&)
{
    return false;
}

// The broker keeps the objects and finds the skeleton for each request:
// this listener holds nothing per object.
void Listener::registerObject(Kivo::AutoPtr<Kivo::Drovik::RemoteObject>,
                              Kivo::AutoPtr<Kivo::Drovik::Skeleton>)
{
}

void Listener::unregisterObject(Kivo::AutoPtr<Kivo::Drovik::RemoteObject>) {}

} // namespace SOAP
} // namespace UPnP
} // namespace Kivo
