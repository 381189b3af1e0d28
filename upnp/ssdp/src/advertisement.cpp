/*
 * Builds advertisements from either parsed texts or ready-made identifiers, and tracks how fresh
 * they are. Three constructors store the notification type first and then derive the advertisement
 * type from it; the fourth works the other way round. Construction stamps two clocks, which
 * renewal later moves forward: wall time for display to callers, monotonic time for expiry.
 */
#include "kivo/upnp/ssdp/advertisement.h"

#include "kivo/monotonicclock.h"

#include "kivo/exception.h"
#include "kivo/uuid.h"

namespace Kivo
{
namespace UPnP
{
namespace SSDP
{

namespace
{

// The advertised URN of a root device or device instance advertisement.
URN notificationTypeFor(Advertisement::Type type, const UUID& uuid)
{
    switch (type)
    {
    case Advertisement::AD_ROOT_DEVICE:
        return URN(URN::URN_ROOT_DEVICE);
    case Advertisement::AD_DEVICE:
        return URN(uuid);
    default:
        throw InvalidArgumentException("Advertisement type must be AD_ROOT_DEVICE or AD_DEVICE");
    }
}

} // namespace

// The root device type is only a placeholder until determineType() runs in the body. For example,
// "urn:schemas-upnp-org:device:Basic:1" parses as URN_DEVICE and ends as AD_DEVICE_TYPE.
Advertisement::Advertisement(const std::string& notificationType, const std::string& uniqueServiceName,
                             const std::string& location, int lifetime)
    : _type(AD_ROOT_DEVICE), _notificationType(notificationType), _uniqueServiceName(uniqueServiceName),
      _location(location), _lastSeen(Timestamp().epochMicroseconds()), _seenAt(MonotonicClock::now()),
      _lifetime(lifetime)
{
    determineType();
}

Advertisement::Advertisement(const URN& notificationType, const UniqueServiceName& uniqueServiceName,
                             const std::string& location, int lifetime)
    : _type(AD_ROOT_DEVICE), _notificationType(notificationType), _uniqueServiceName(uniqueServiceName),
      _location(location), _lastSeen(Timestamp().epochMicroseconds()), _seenAt(MonotonicClock::now()),
      _lifetime(lifetime)
{
    determineType();
}

Advertisement::Advertisement(const UUID& uuid, const URN& type, const std::string& location, int lifetime)
    : _type(AD_ROOT_DEVICE), _notificationType(type), _uniqueServiceName(uuid, type), _location(location),
      _lastSeen(Timestamp().epochMicroseconds()), _seenAt(MonotonicClock::now()), _lifetime(lifetime)
{
    determineType();
}

// The USN initializer reads _notificationType, so that member must stay declared before
// _uniqueServiceName. determineType() is not needed, since notificationTypeFor() has already
// refused the other types.
Advertisement::Advertisement(Type type, const UUID& uuid, const std::string& location, int lifetime)
    : _type(type), _notificationType(notificationTypeFor(type, uuid)),
      _uniqueServiceName(type == AD_DEVICE ? UniqueServiceName(uuid)
                                           : UniqueServiceName(uuid, _notificationType)),
      _location(location), _lastSeen(Timestamp().epochMicroseconds()), _seenAt(MonotonicClock::now()),
      _lifetime(lifetime)
{
}

Advertisement::~Advertisement() = default;

bool Advertisement::expired() const
{
    // Reaching the lifetime exactly counts as expired, so a lifetime of 0 expires at once. The
    // lifetime is converted to TimeDiff before it is scaled from seconds to clock units.
    return MonotonicClock::now() - _seenAt.load() >=
           static_cast<Timestamp::TimeDiff>(_lifetime) * Timestamp::resolution();
}

void Advertisement::renew()
{
    // These are two separate atomic stores, so a concurrent reader may see the new wall time with
    // the old monotonic one.
    _lastSeen = Timestamp().epochMicroseconds();
    _seenAt = MonotonicClock::now();
}

void Advertisement::determineType()
{
    switch (_notificationType.type())
    {
    case URN::URN_UUID:
        _type = AD_DEVICE;
        break;
    case URN::URN_ROOT_DEVICE:
        _type = AD_ROOT_DEVICE;
        break;
    case URN::URN_DEVICE:
        _type = AD_DEVICE_TYPE;
        break;
    case URN::URN_SERVICE:
        _type = AD_SERVICE_TYPE;
        break;
    // A service id such as "urn:upnp-org:serviceId:x" ends here, and the throw abandons the
    // construction.
    default:
        throw InvalidArgumentException("Invalid notification type", _notificationType.toString());
    }
}

} // namespace SSDP
} // namespace UPnP
} // namespace Kivo
