#ifndef RUDOV_ROUTERDEVICE_TESTS_ROUNDTRIP_H
#define RUDOV_ROUTERDEVICE_TESTS_ROUNDTRIP_H

// The calls and the event every transport must carry between a gateway's
// services and a control point's proxies.

#include "fakegateway.h"

#include "kivo/delegate.h"
#include "kivo/mutex.h"
#include "kivo/sharedptr.h"
#include "kivo/testsupport/waituntil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RUdOV
{
namespace RouterDevice
{
namespace Test
{

// Keeps the values a proxy's string event fires with, from any thread.
class EventCatcher
{
public:
    void onValue(const void*, const std::string& value)
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        _values.push_back(value);
    }
    std::vector<std::string> values() const
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        return _values;
    }

private:
    mutable Kivo::FastMutex _mutex;
    std::vector<std::string> _values;
};

// Calls actions of both services through the proxies and checks what came
// back and what the services got; a failing action reaches the caller and
// the next call on the proxy works.
inline void expectGatewayRoundTrip(ILayer3Forwarding& l3, IWANIPConnection& ip,
                                   FakeWANIPConnection& ipService)
{
    l3.setDefaultConnectionService("uuid:gw/WANConnectionDevice:1,urn:upnp-org:serviceId:WANIPConn2");
    std::string service;
    l3.getDefaultConnectionService(service);
    EXPECT_EQ("uuid:gw/WANConnectionDevice:1,urn:upnp-org:serviceId:WANIPConn2", service);

    ip.addPortMapping("", 18080, "TCP", 8080, "192.168.1.2", true, "web", 3600);
    EXPECT_EQ("addPortMapping(,18080,TCP,8080,192.168.1.2,1,web,3600)", ipService.calls().back());
    Kivo::UInt16 internalPort = 0;
    std::string client;
    bool enabled = false;
    std::string description;
    Kivo::UInt32 lease = 1;
    ip.getSpecificPortMappingEntry("", 18080, "TCP", internalPort, client, enabled, description, lease);
    EXPECT_EQ(80, internalPort);
    EXPECT_EQ("192.168.1.2", client);
    EXPECT_TRUE(enabled);
    EXPECT_EQ("web", description);
    EXPECT_EQ(3600u, lease);
    bool rsip = true;
    bool nat = false;
    ip.getNATRSIPStatus(rsip, nat);
    EXPECT_FALSE(rsip);
    EXPECT_TRUE(nat);
    ip.forceTermination();
    EXPECT_EQ("forceTermination()", ipService.calls().back());

    ipService.setFailure([] { throw Kivo::InvalidArgumentException("no such entry", 714); });
    std::string address;
    EXPECT_THROW(ip.getExternalIPAddress(address), Kivo::Exception);
    ipService.setFailure(nullptr);
    ip.getExternalIPAddress(address);
    EXPECT_EQ("203.0.113.7", address);
}

} // namespace Test
} // namespace RouterDevice
} // namespace RUdOV

#endif
