/*
 * Runs SSDPResponder over real multicast on the loopback interface, first against a second
 * responder and then against the program gssdp-discover. Each test does its work in a thread that
 * first enters a network namespace. If that fails, the thread returns at once and leaves the
 * reason in a string, and the test skips itself after the join. Events are recorded as text by a
 * Listener, which the test polls until the expected entry appears.
 */
#include "kivo/delegate.h"
#include "kivo/mutex.h"
#include "kivo/net/multicastsocket.h"
#include "kivo/net/networkinterface.h"
#include "kivo/testsupport/multicastnamespace.h"
#include "kivo/testsupport/peerprocess.h"
#include "kivo/testsupport/waituntil.h"
#include "kivo/upnp/ssdp/ssdpresponder.h"
#include "kivo/uuid.h"

#include "errorcollector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include <string>
#include <thread>
#include <vector>

using namespace Kivo;
using namespace Kivo::Net;
using namespace Kivo::UPnP::SSDP;

namespace
{

// A socket as an SSDP end point sets it up: bound to the SSDP port beside
// other end points, in the group, hearing its own host.
MulticastSocket ssdpSocket()
{
    // The second argument asks for address reuse, without which a second socket could not bind the
    // same port.
    MulticastSocket socket(SocketAddress(IPAddress(), SSDPResponder::MULTICAST_PORT), true);
    socket.joinGroup(IPAddress(SSDPResponder::MULTICAST_HOST),
                     NetworkInterface::forName("lo", NetworkInterface::REQUIRE_IPV4));
    socket.setLoopback(true);
    // A time to live of 1 keeps the datagrams from being routed beyond the local network.
    socket.setTimeToLive(1);
    return socket;
}

// Keeps the events of one responder as strings. They arrive while the test is polling, hence the
// mutex around both lists.
class Listener
{
public:
    void onSeen(const void*, Advertisement::Ptr& pAdvertisement)
    {
        FastMutex::ScopedLock lock(_mutex);
        // The ST part tells the two sources apart: an alive message has no ST and is recorded with
        // "ST=-", while a search answer is recorded with the target it carries.
        _seen.push_back(pAdvertisement->uniqueServiceName().toString() +
                        " ST=" + pAdvertisement->attributes().get("ST", "-"));
    }

    void onGone(const void*, std::string& usn)
    {
        FastMutex::ScopedLock lock(_mutex);
        _gone.push_back(usn);
    }

    bool sawSeen(const std::string& entry)
    {
        FastMutex::ScopedLock lock(_mutex);
        return std::find(_seen.begin(), _seen.end(), entry) != _seen.end();
    }

    bool sawGone(const std::string& usn)
    {
        FastMutex::ScopedLock lock(_mutex);
        return std::find(_gone.begin(), _gone.end(), usn) != _gone.end();
    }

    void attach(SSDPResponder& responder)
    {
        responder.advertisementSeen += Delegate<Listener, Advertisement::Ptr>(this, &Listener::onSeen);
        responder.advertisementGone += Delegate<Listener, std::string>(this, &Listener::onGone);
    }

private:
    FastMutex _mutex;
    std::vector<std::string> _seen;
    std::vector<std::string> _gone;
};

} // namespace

TEST(SSDPMulticast, DevicesAndControlPointsMeetInTheGroup)
{
    // The handler is process-wide, so it also gets the exceptions of the responders' threads, not
    // only those of this one.
    Kivo::Test::ErrorCollector errors;
    std::string skipReason;
    std::thread inNamespace(
        [&]
        {
            // An empty string means that the namespace was entered; otherwise it says why not.
            skipReason = Kivo::Test::enterMulticastNamespace();
            if (!skipReason.empty())
                return;
            const std::string usn = "uuid:5a3c1a32-0d2b-11ef-9a4e-3b9d2f5b7c01::upnp:rootdevice";
            // The listeners outlive the responders that call them.
            Listener deviceSide;
            Listener controlSide;
            // On Linux a socket belongs to the network namespace of the thread that creates it, so
            // the sockets must be made here, after the namespace has been entered.
            SSDPResponder device(ssdpSocket());
            SSDPResponder controlPoint(ssdpSocket());
            deviceSide.attach(device);
            controlSide.attach(controlPoint);

            // Started first, so that it is receiving by the time the device announces itself.
            controlPoint.start();
            device.publish(new Advertisement(Advertisement::AD_ROOT_DEVICE,
                                             UUID("5a3c1a32-0d2b-11ef-9a4e-3b9d2f5b7c01"),
                                             "http://127.0.0.1/d", 1800));
            device.start();
            // Alive messages reach every member, the sender too.
            EXPECT_TRUE(Kivo::Test::waitUntil([&] { return controlSide.sawSeen(usn + " ST=-"); }));
            EXPECT_TRUE(Kivo::Test::waitUntil([&] { return deviceSide.sawSeen(usn + " ST=-"); }));

            // A search is answered by unicast to the searcher's own socket.
            controlPoint.setMaxResponseTime(1);
            controlPoint.search("upnp:rootdevice");
            // An alive message cannot satisfy this, because only a search answer is recorded with
            // an ST value.
            EXPECT_TRUE(
                Kivo::Test::waitUntil([&] { return controlSide.sawSeen(usn + " ST=upnp:rootdevice"); }));

            device.stop();
            // The byebye message carries just the USN, so the entry has no ST part.
            EXPECT_TRUE(Kivo::Test::waitUntil([&] { return controlSide.sawGone(usn); }));

            // Restarted at once, the device receives again.
            device.start();
            controlPoint.search("ssdp:all");
            // stop() has emptied the device's table, so it needs a new advertisement to answer
            // with.
            device.publish(new Advertisement(Advertisement::AD_DEVICE,
                                             UUID("5a3c1a32-0d2b-11ef-9a4e-3b9d2f5b7c01"),
                                             "http://127.0.0.1/d", 1800));
            // The device searches for itself: to see the entry below it must receive both its own
            // request from the group and the answer to it. The answer to "ssdp:all" names the
            // advertisement's own notification type as ST, which for AD_DEVICE is the same text as
            // the USN.
            device.search("ssdp:all");
            EXPECT_TRUE(Kivo::Test::waitUntil(
                [&]
                {
                    return deviceSide.sawSeen("uuid:5a3c1a32-0d2b-11ef-9a4e-3b9d2f5b7c01 "
                                              "ST=uuid:5a3c1a32-0d2b-11ef-9a4e-3b9d2f5b7c01");
                }));
        });
    inNamespace.join();
    // Checked after the join, when the responders, locals of the thread's function, are gone and
    // can report no more.
    EXPECT_EQ(0u, errors.count()) << errors.text();
    // The skip stands here because GTEST_SKIP returns only from the function it is in, which
    // inside the thread would be the lambda.
    if (!skipReason.empty())
        GTEST_SKIP() << skipReason;
}

TEST(SSDPPeers, AThirdPartySearcherFindsOurAdvertisements)
{
    // gssdp-discover, in the test's own namespace: it sees our alive and
    // byebye messages, and later finds by searching what was announced
    // before it started.
    if (!Kivo::Test::haveCommand("gssdp-discover"))
        GTEST_SKIP() << "gssdp-discover (gupnp-tools) is not installed";
    Kivo::Test::ErrorCollector errors;
    std::string skipReason;
    std::thread inNamespace(
        [&]
        {
            skipReason = Kivo::Test::enterMulticastNamespace();
            if (!skipReason.empty())
                return;
            const std::string uuid = "5a3c1a32-0d2b-11ef-9a4e-3b9d2f5b7c02";
            const std::string deviceType = "urn:schemas-upnp-org:device:BinaryLight:1";
            SSDPResponder device(ssdpSocket());
            {
                // The block ends this process before the second one is started.
                Kivo::Test::PeerProcess discover(
                    {"gssdp-discover", "-i", "lo", "--timeout=6", "-m", "all", "-t", "upnp:rootdevice"}, 20);
                // The device must not announce itself until the searcher is listening. A failed
                // ASSERT returns only from the lambda, so the join and the checks after it still
                // run.
                ASSERT_NE("", discover.waitForLine("Scanning for resources", 5000)) << discover.output();
                device.publish(new Advertisement(Advertisement::AD_ROOT_DEVICE, UUID(uuid),
                                                 "http://127.0.0.1:4711/d.xml", 1800));
                device.start();
                EXPECT_NE("", discover.waitForLine("resource available", 5000)) << discover.output();
                // Sends the byebye that makes the searcher report the device as gone, and forgets
                // the advertisement, so the second half publishes a new one.
                device.stop();
                EXPECT_NE("", discover.waitForLine("resource unavailable", 5000)) << discover.output();
                const std::string output = discover.output();
                // The run of spaces is part of the program's output format and has to match
                // exactly.
                EXPECT_NE(std::string::npos, output.find("USN:      uuid:" + uuid + "::upnp:rootdevice"))
                    << output;
                EXPECT_NE(std::string::npos, output.find("Location: http://127.0.0.1:4711/d.xml")) << output;
            }

            device.publish(new Advertisement(UUID(uuid), Kivo::UPnP::URN(deviceType),
                                             "http://127.0.0.1:4711/d.xml", 1800));
            device.start();
            // The three alive messages are out within a second; only a search
            // answer can tell the searcher about the device after that.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            Kivo::Test::PeerProcess search({"gssdp-discover", "-i", "lo", "--timeout=5", "-t", deviceType},
                                           20);
            // Waits 8 s, longer than the 5 s the program is told to search, so an answer late in
            // its run still counts.
            EXPECT_NE("", search.waitForLine("USN:      uuid:" + uuid + "::" + deviceType, 8000))
                << search.output();
            device.stop();
        });
    inNamespace.join();
    EXPECT_EQ(0u, errors.count()) << errors.text();
    if (!skipReason.empty())
        GTEST_SKIP() << skipReason;
}
