#ifndef KIVO_UPNP_SSDP_ADVERTISEMENT_H
#define KIVO_UPNP_SSDP_ADVERTISEMENT_H

#include "kivo/autoptr.h"
#include "kivo/net/namevaluecollection.h"
#include "kivo/refcountedobject.h"
#include "kivo/timestamp.h"
#include "kivo/upnp/uniqueservicename.h"
#include "kivo/upnp/urn.h"

#include <atomic>
#include <string>

namespace Kivo
{
class UUID;

namespace UPnP
{
namespace SSDP
{

// One SSDP advertisement: what a device publishes for its root device, its
// device instance, a device type or a service type, and equally what a
// control point learns from an alive message or a search response. Apart
// from its attributes and its last-seen time it does not change.
class Advertisement : public RefCountedObject
{
public:
    typedef AutoPtr<Advertisement> Ptr;

    enum Type
    {
        AD_ROOT_DEVICE = 0, // upnp:rootdevice
        AD_DEVICE = 1,      // uuid:<device UUID>
        AD_DEVICE_TYPE = 2, // a device type URN
        AD_SERVICE_TYPE = 3 // a service type URN
    };

    // Parses both texts; their parse errors propagate. A service id as
    // notification type throws InvalidArgumentException.
    Advertisement(const std::string& notificationType, const std::string& uniqueServiceName,
                  const std::string& location, int lifetime);
    Advertisement(const URN& notificationType, const UniqueServiceName& uniqueServiceName,
                  const std::string& location, int lifetime);
    // A device or service type advertisement: the USN is uuid::type.
    Advertisement(const UUID& uuid, const URN& type, const std::string& location, int lifetime);
    // A root device or device instance advertisement; any other type throws
    // InvalidArgumentException.
    Advertisement(Type type, const UUID& uuid, const std::string& location, int lifetime);

    Net::NameValueCollection& attributes() { return _attributes; }
    const Net::NameValueCollection& attributes() const { return _attributes; }
    Type type() const { return _type; }
    const URN& notificationType() const { return _notificationType; }
    const UniqueServiceName& uniqueServiceName() const { return _uniqueServiceName; }
    // The address of the device description, never checked.
    const std::string& location() const { return _location; }
    // The max-age, in seconds.
    int lifetime() const { return _lifetime; }
    Timestamp lastSeen() const { return Timestamp(_lastSeen.load()); }
    // Whether lifetime seconds have passed since last seen, measured on the
    // monotonic clock: a step of the wall clock does not change it.
    bool expired() const;
    // Moves last seen to now.
    void renew();

protected:
    ~Advertisement() override;

    // Derives the type from the kind of the notification type.
    void determineType();

private:
    Type _type;
    URN _notificationType;
    UniqueServiceName _uniqueServiceName;
    std::string _location;
    // The timer thread renews while the application may read it.
    std::atomic<Timestamp::TimeVal> _lastSeen;
    // Last seen on the monotonic clock, for expired().
    std::atomic<Timestamp::TimeVal> _seenAt;
    int _lifetime;
    Net::NameValueCollection _attributes;
};

} // namespace SSDP
} // namespace UPnP
} // namespace Kivo

#endif
