// The evented variables of the three media services, from the service
// object to a proxy's event over UPnP eventing on 127.0.0.1: values with
// markup, empty ones and the extremes of SystemUpdateID arrive unchanged.

#include "fakemedia.h"
#include "kivo/testsupport/upnpdevicehost.h"

#include "kivo/delegate.h"
#include "kivo/testsupport/waituntil.h"
#include "rudov/contentdevice/avtransport1client.h"
#include "rudov/contentdevice/avtransport1server.h"
#include "rudov/contentdevice/connectionmanager1client.h"
#include "rudov/contentdevice/connectionmanager1server.h"
#include "rudov/contentdevice/contentdirectory1client.h"
#include "rudov/contentdevice/contentdirectory1server.h"

#include <gtest/gtest.h>

using namespace RUdOV::ContentDevice;
using namespace RUdOV::ContentDevice::Test;
using Kivo::AutoPtr;
using Kivo::SharedPtr;
using Kivo::Test::UPnPDeviceHost;

namespace
{

// Keeps what a proxy's events fire with, as text, from any thread.
class Catcher
{
public:
    // One template serves string and UInt32 events, and toText() brings both to text, so
    // 4294967295u is kept as "4294967295". The sender pointer is ignored. The lock is needed
    // because a delivery may run on another thread while the test polls values().
    template <class T> void onValue(const void*, const T& value)
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        _values.push_back(toText(value));
    }
    // Returns a copy made under the lock, so the caller compares a fixed snapshot even if another
    // value arrives meanwhile.
    Texts values() const
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        return _values;
    }

private:
    mutable Kivo::FastMutex _mutex;
    Texts _values;
};

// T is deduced from the event, which picks the matching onValue instance. The delegate gets the
// catcher's address, so the catcher has to stay alive for as long as the event can fire.
template <class T> void listen(Kivo::BasicEvent<const T>& event, Catcher& catcher)
{
    event += Kivo::Delegate<Catcher, const T, true>(&catcher, &Catcher::onValue<T>);
}

// Sets both addresses a proxy needs: the control URI for calls and the event URI for its
// subscription. The test does this before it enables events on the proxy.
void connect(Kivo::Drovik::Proxy& proxy, const Kivo::Test::UPnPDeviceHost::Published& published)
{
    proxy.drovik__connect(Kivo::UPnP::SOAP::Transport::PROTOCOL, published.controlURI);
    proxy.drovik__setEventURI(Kivo::URI(published.eventURI));
}

TEST(MediaEvents, EveryVariableReachesTheProxyUnchanged)
{
    SharedPtr<FakeAVTransport1> pAV(new FakeAVTransport1);
    SharedPtr<FakeConnectionManager1> pCM(new FakeConnectionManager1);
    SharedPtr<FakeContentDirectory1> pCD(new FakeContentDirectory1);
    // Declared before the proxies and therefore destroyed after them, so the host is still there
    // when they are released.
    Kivo::Test::UPnPDeviceHost server;
    AutoPtr<AVTransport1Proxy> pAVProxy(new AVTransport1Proxy(""));
    AutoPtr<ConnectionManager1Proxy> pCMProxy(new ConnectionManager1Proxy(""));
    AutoPtr<ContentDirectory1Proxy> pCDProxy(new ContentDirectory1Proxy(""));
    // publish() is given a callable that registers the service under the id it is handed, and the
    // helper function that turns on the service's events. The URIs it returns go straight to
    // connect().
    connect(*pAVProxy, server.publish([&](const std::string& id)
                                      { return AVTransport1ServerHelper::registerObject(pAV, "av", id); },
                                      &AVTransport1ServerHelper::enableEvents));
    connect(*pCMProxy,
            server.publish([&](const std::string& id)
                           { return ConnectionManager1ServerHelper::registerObject(pCM, "cm", id); },
                           &ConnectionManager1ServerHelper::enableEvents));
    connect(*pCDProxy,
            server.publish([&](const std::string& id)
                           { return ContentDirectory1ServerHelper::registerObject(pCD, "cd", id); },
                           &ContentDirectory1ServerHelper::enableEvents));

    // The variable name serves only the failure trace, since the catcher keeps values without
    // names. The expected text is what toText() makes of the value fired.
    struct EventCase
    {
        std::string variable;
        std::function<void()> fire;
        std::string expected;
    };
    const std::string lastChange = "<Event xmlns=\"urn:schemas-upnp-org:metadata-1-0/AVT/\"><InstanceID "
                                   "val=\"0\"><TransportState val=\"PLAYING\"/></InstanceID></Event>";
    // Returns a closure, so nothing fires while the table is being built. The value is captured by
    // copy because the parameter is gone when the closure runs; the event is captured by reference
    // and lives in a service held until the test ends.
    auto fireText = [](Kivo::BasicEvent<const std::string>& event, const std::string& value)
    { return [&event, value] { event(nullptr, value); }; };
    auto fireNumber = [](Kivo::BasicEvent<const Kivo::UInt32>& event, Kivo::UInt32 value)
    { return [&event, value] { event(nullptr, value); }; };
    // Both ends of the UInt32 range are fired, so a signed conversion on the way would show up as
    // "-1" instead of "4294967295". The empty string must still arrive as an event of its own,
    // because the loop waits for a count of values.
    const std::vector<EventCase> cases = {
        {"LastChange", fireText(pAV->lastChangeChanged, lastChange), lastChange},
        {"LastChange", fireText(pAV->lastChangeChanged, "a & b < c > \"d\""), "a & b < c > \"d\""},
        {"CurrentConnectionIDs", fireText(pCM->currentConnectionIDsChanged, "0,1,2"), "0,1,2"},
        {"SinkProtocolInfo", fireText(pCM->sinkProtocolInfoChanged, "http-get:*:audio/mpeg:*"),
         "http-get:*:audio/mpeg:*"},
        {"SourceProtocolInfo", fireText(pCM->sourceProtocolInfoChanged, "http-get:*:video/mp4:*"),
         "http-get:*:video/mp4:*"},
        {"ContainerUpdateIDs", fireText(pCD->containerUpdateIDsChanged, "1,7,2,9"), "1,7,2,9"},
        {"SystemUpdateID", fireNumber(pCD->systemUpdateIDChanged, 4294967295u), "4294967295"},
        {"SystemUpdateID", fireNumber(pCD->systemUpdateIDChanged, 0), "0"},
        {"TransferIDs", fireText(pCD->transferIDsChanged, ""), ""},
    };
    // One catcher on every event: each value must arrive once, in turn.
    Catcher catcher;
    // The listeners are attached before events are enabled, so no value can be delivered ahead of
    // its listener.
    listen(pAVProxy->lastChangeChanged, catcher);
    listen(pCMProxy->currentConnectionIDsChanged, catcher);
    listen(pCMProxy->sinkProtocolInfoChanged, catcher);
    listen(pCMProxy->sourceProtocolInfoChanged, catcher);
    listen(pCDProxy->containerUpdateIDsChanged, catcher);
    listen(pCDProxy->systemUpdateIDChanged, catcher);
    listen(pCDProxy->transferIDsChanged, catcher);
    pAVProxy->drovik__enableEvents(server.pEventing, true);
    pCMProxy->drovik__enableEvents(server.pEventing, true);
    pCDProxy->drovik__enableEvents(server.pEventing, true);
    Texts expected;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.variable + " " + c.expected);
        expected.push_back(c.expected);
        c.fire();
        // Delivery is asynchronous, hence the wait. With >= a surplus value ends the wait as well
        // and is then caught by the comparison: after the third case three values are expected,
        // and a repeated second one would make four.
        ASSERT_TRUE(Kivo::Test::waitUntil([&] { return catcher.values().size() >= expected.size(); }));
        EXPECT_EQ(expected, catcher.values());
    }
    // The proxies end their subscriptions before the catcher goes.
    pAVProxy = nullptr;
    pCMProxy = nullptr;
    pCDProxy = nullptr;
}

} // namespace
