/*
 * Every action begins by handing called(), inherited from CallLog, one line of text made of its
 * name and input arguments, which tests read back through calls() and compare as whole strings.
 * Only then does it fill its output references, so a failure set with setFailure() leaves the
 * action with outputs and state as they were. FakeLayer3Forwarding remembers what it is given and
 * fires a change event. FakeWANIPConnection remembers nothing but the log, so adding or deleting a
 * mapping doesn't alter what its getters answer.
 */
#ifndef RUDOV_ROUTERDEVICE_TESTS_FAKEGATEWAY_H
#define RUDOV_ROUTERDEVICE_TESTS_FAKEGATEWAY_H

// Device implementations of the gateway services for the tests: they
// answer from fixed values, note each call, and fail on request.

#include "kivo/exception.h"
#include "kivo/testsupport/calllog.h"
#include "rudov/routerdevice/layer3forwarding.h"
#include "rudov/routerdevice/wanipconnection.h"

#include <functional>
#include <string>
#include <vector>

namespace RUdOV
{
namespace RouterDevice
{
namespace Test
{

using Kivo::Test::CallLog;

class FakeLayer3Forwarding : public Layer3Forwarding, public CallLog
{
public:
    void getDefaultConnectionService(std::string& service) override
    {
        called("getDefaultConnectionService()");
        service = _service;
    }
    // Fires the change from inside the action, as a device would.
    void setDefaultConnectionService(const std::string& service) override
    {
        called("setDefaultConnectionService(" + service + ")");
        _service = service;
        // Fired after the value is stored, so a handler that reads the service back gets the new
        // one. Nothing compares old and new, so setting the same value again fires as well.
        defaultConnectionServiceChanged(this, service);
    }

private:
    // The answer until a setter call replaces it. The round trip sets the same text ending in
    // WANIPConn2, so a getter that still gave this value would be noticed.
    std::string _service = "uuid:gw/WANConnectionDevice:1,urn:upnp-org:serviceId:WANIPConn1";
};

class FakeWANIPConnection : public WANIPConnection, public CallLog
{
public:
    void addPortMapping(const std::string& remoteHost, Kivo::UInt16 externalPort, const std::string& protocol,
                        Kivo::UInt16 internalPort, const std::string& internalClient, bool enabled,
                        const std::string& description, Kivo::UInt32 leaseDuration) override
    {
        called("addPortMapping(" + remoteHost + "," + std::to_string(externalPort) + "," + protocol + "," +
               std::to_string(internalPort) + "," + internalClient + "," + (enabled ? "1" : "0") + "," +
               description + "," + std::to_string(leaseDuration) + ")");
    }
    void deletePortMapping(const std::string& remoteHost, Kivo::UInt16 externalPort,
                           const std::string& protocol) override
    {
        // Nothing is looked up, so deleting a mapping that was never added succeeds too.
        called("deletePortMapping(" + remoteHost + "," + std::to_string(externalPort) + "," + protocol + ")");
    }
    void forceTermination() override { called("forceTermination()"); }
    void getAutoDisconnectTime(Kivo::UInt32& time) override
    {
        called("getAutoDisconnectTime()");
        // The three times answered by this class differ (600, 300 and 5), so a proxy that mixes up
        // the actions returns a visibly wrong number.
        time = 600;
    }
    void getConnectionTypeInfo(std::string& type, std::string& possible) override
    {
        called("getConnectionTypeInfo()");
        type = "IP_Routed";
        possible = "IP_Routed,IP_Bridged";
    }
    void getExternalIPAddress(std::string& address) override
    {
        called("getExternalIPAddress()");
        address = "203.0.113.7";
    }
    void getGenericPortMappingEntry(Kivo::UInt16 index, std::string& remoteHost, Kivo::UInt16& externalPort,
                                    std::string& protocol, Kivo::UInt16& internalPort,
                                    std::string& internalClient, bool& enabled, std::string& description,
                                    Kivo::UInt32& leaseDuration) override
    {
        // The index is only logged. Every index gets the same entry, so a caller that walks the
        // list until an error comes needs setFailure() to make it end.
        called("getGenericPortMappingEntry(" + std::to_string(index) + ")");
        remoteHost = "";
        externalPort = 8080;
        protocol = "TCP";
        internalPort = 80;
        internalClient = "192.168.1.2";
        enabled = true;
        description = "web";
        // In UPnP a lease of 0 is a mapping that doesn't expire; the specific entry below answers
        // 3600 instead, which tells the two lookups apart.
        leaseDuration = 0;
    }
    void getIdleDisconnectTime(Kivo::UInt32& time) override
    {
        called("getIdleDisconnectTime()");
        time = 300;
    }
    void getNATRSIPStatus(bool& rsipAvailable, bool& natEnabled) override
    {
        called("getNATRSIPStatus()");
        // The flags have opposite values so that swapped outputs show up.
        rsipAvailable = false;
        natEnabled = true;
    }
    void getSpecificPortMappingEntry(const std::string& remoteHost, Kivo::UInt16 externalPort,
                                     const std::string& protocol, Kivo::UInt16& internalPort,
                                     std::string& internalClient, bool& enabled, std::string& description,
                                     Kivo::UInt32& leaseDuration) override
    {
        called("getSpecificPortMappingEntry(" + remoteHost + "," + std::to_string(externalPort) + "," +
               protocol + ")");
        // Fixed like the rest: after a mapping to internal port 8080 is added, this still answers
        // 80.
        internalPort = 80;
        internalClient = "192.168.1.2";
        enabled = true;
        description = "web";
        leaseDuration = 3600;
    }
    void getStatusInfo(std::string& status, std::string& lastError, Kivo::UInt32& uptime) override
    {
        called("getStatusInfo()");
        status = "Connected";
        lastError = "ERROR_NONE";
        uptime = 42;
    }
    void getWarnDisconnectDelay(Kivo::UInt32& delay) override
    {
        called("getWarnDisconnectDelay()");
        delay = 5;
    }
    void requestConnection() override { called("requestConnection()"); }
    void requestTermination() override { called("requestTermination()"); }
    void setAutoDisconnectTime(Kivo::UInt32 time) override
    {
        called("setAutoDisconnectTime(" + std::to_string(time) + ")");
    }
    void setConnectionType(const std::string& type) override { called("setConnectionType(" + type + ")"); }
    void setIdleDisconnectTime(Kivo::UInt32 time) override
    {
        called("setIdleDisconnectTime(" + std::to_string(time) + ")");
    }
    void setWarnDisconnectDelay(Kivo::UInt32 delay) override
    {
        called("setWarnDisconnectDelay(" + std::to_string(delay) + ")");
    }
};

} // namespace Test
} // namespace RouterDevice
} // namespace RUdOV

#endif
