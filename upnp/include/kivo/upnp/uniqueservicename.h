#ifndef KIVO_UPNP_UNIQUESERVICENAME_H
#define KIVO_UPNP_UNIQUESERVICENAME_H

#include "kivo/upnp/urn.h"

#include <string>

namespace Kivo
{

class UUID;

namespace UPnP
{

// The unique service name (USN) of an advertisement: the uuid URN of a
// device instance, optionally followed by "::" and a second URN naming what
// is advertised (upnp:rootdevice, a device or service type).
class UniqueServiceName
{
public:
    // Both URNs empty.
    UniqueServiceName();
    // Parses "uuid:id" or "uuid:id::<urn>"; the empty text gives both URNs
    // empty. Throws InvalidArgumentException "Must be a UUID URN" or "First
    // URN must be a UUID" (the text as argument), or what parsing either URN
    // throws.
    explicit UniqueServiceName(const std::string& usn);
    explicit UniqueServiceName(const UUID& uuid);
    UniqueServiceName(const UUID& uuid, const URN& urn);
    UniqueServiceName(const UniqueServiceName& usn) = default;
    UniqueServiceName& operator=(const UniqueServiceName& usn) = default;
    ~UniqueServiceName() = default;

    // The bare id of the device instance, without "uuid:".
    const std::string& uuid() const { return _uuid.uuid(); }
    // The second URN; empty when the USN names the device instance alone.
    const URN& urn() const { return _urn; }
    // The canonical text: the uuid URN, then "::" and the second URN when
    // there is one.
    std::string toString() const;

private:
    URN _uuid;
    URN _urn;
};

} // namespace UPnP
} // namespace Kivo

#endif
