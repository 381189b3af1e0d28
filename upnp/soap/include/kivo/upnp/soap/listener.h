#ifndef KIVO_UPNP_SOAP_LISTENER_H
#define KIVO_UPNP_SOAP_LISTENER_H

#include "kivo/drovik/listener.h"

namespace Kivo
{
namespace UPnP
{
namespace SOAP
{

// Gives the objects a device serves their control URLs,
// http://<end point>/upnp-control/<type id>/<object id>. It runs no server:
// the application's HTTP server hands control requests to a
// RequestHandler made with this listener.
class Listener : public Kivo::Drovik::Listener
{
public:
    // endPoint: host and port of the device's HTTP server.
    explicit Listener(const std::string& endPoint);

    void start() override;
    void stop() override;
    const std::string& protocol() const override;
    std::string createURI(const std::string& typeId, const std::string& objectId) override;
    bool handlesURI(const std::string& uri) override;
    void registerObject(Kivo::AutoPtr<Kivo::Drovik::RemoteObject> pRemoteObject,
                        Kivo::AutoPtr<Kivo::Drovik::Skeleton> pSkeleton) override;
    void unregisterObject(Kivo::AutoPtr<Kivo::Drovik::RemoteObject> pRemoteObject) override;

protected:
    ~Listener() override;
};

} // namespace SOAP
} // namespace UPnP
} // namespace Kivo

#endif
