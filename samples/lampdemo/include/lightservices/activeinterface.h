#ifndef LAMPDEMO_LIGHTSERVICES_ACTIVEINTERFACE_H
#define LAMPDEMO_LIGHTSERVICES_ACTIVEINTERFACE_H

#include "kivo/exception.h"
#include "kivo/net/networkinterface.h"

namespace LightServices
{

// The network interface the light and its controller use unless told: the
// first with an IPv4 address that is neither the wildcard nor a loopback.
inline Kivo::Net::NetworkInterface findActiveNetworkInterface()
{
    for (const Kivo::Net::NetworkInterface& interfc : Kivo::Net::NetworkInterface::list())
    {
        if (!interfc.address().isWildcard() && !interfc.address().isLoopback() && interfc.supportsIPv4())
            return interfc;
    }
    throw Kivo::IOException("No configured Ethernet interface found");
}

} // namespace LightServices

#endif
