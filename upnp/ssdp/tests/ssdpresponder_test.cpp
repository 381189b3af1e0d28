#include "kivo/delegate.h"
#include "kivo/exception.h"
#include "kivo/mutex.h"
#include "kivo/net/datagramsocket.h"
#include "kivo/net/multicastsocket.h"
#include "kivo/testsupport/waituntil.h"
#include "kivo/thread.h"
#include "kivo/upnp/ssdp/ssdpresponder.h"
#include "kivo/util/timer.h"
#include "kivo/uuid.h"

#include "errorcollector.h"

#include "kivo/testsupport/steppedclock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace Kivo;
using namespace Kivo::Net;
using namespace Kivo::UPnP;
using namespace Kivo::UPnP::SSDP;

namespace
{

const UUID deviceId("5a3c1a32-0d2b-11ef-9a4e-3b9d2f5b7c01");
const std::string deviceUuid = "uuid:5a3c1a32-0d2b-11ef-9a4e-3b9d2f5b7c01";
const std::string location = "http://127.0.0.1:8080/description.xml";

// Collects what the responder's events deliver.
class Listener
{
public:
    void onSeen(const void*, Advertisement::Ptr& pAdvertisement)
    {
        FastMutex::ScopedLock lock(_mutex);
        _seen.push_back(pAdvertisement);
    }

    void onGone(const void*, std::string& usn)
    {
        FastMutex::ScopedLock lock(_mutex);
        _gone.push_back(usn);
    }

    std::vector<Advertisement::Ptr> seen()
    {
        FastMutex::ScopedLock lock(_mutex);
        return _seen;
    }

    std::vector<std::string> gone()
    {
        FastMutex::ScopedLock lock(_mutex);
        return _gone;
    }

    void attach(SSDPResponder& responder)
    {
        responder.advertisementSeen += Delegate<Listener, Advertisement::Ptr>(this, &Listener::onSeen);
        responder.advertisementGone += Delegate<Listener, std::string>(this, &Listener::onGone);
    }

private:
    FastMutex _mutex;
    std::vector<Advertisement::Ptr> _seen;
    std::vector<std::string> _gone;
};

// The responder on loopback without multicast: its "group" is a plain
// socket of the test (the peer), which thus receives every alive, byebye and
// search message, and the peer writes to the responder's receiving socket
// as any sender to the group would.
class SSDPResponderTest : public ::testing::Test
{
protected:
    SSDPResponderTest()
        : _receiving(SocketAddress("127.0.0.1", 0)), _peer(SocketAddress("127.0.0.1", 0)),
          _responder(_receiving, _peer.address())
    {
    }

    // The next datagram to the peer, or "" when none comes in time.
    std::string receive(int milliseconds = 5000)
    {
        if (!_peer.poll(Timespan(milliseconds * 1000LL), Socket::SELECT_READ))
            return "";
        char buffer[4096];
        SocketAddress from;
        int n = _peer.receiveFrom(buffer, sizeof(buffer), from);
        return std::string(buffer, static_cast<std::size_t>(n));
    }

    void expectSilence(int milliseconds = 300) { EXPECT_EQ("", receive(milliseconds)); }

    void sendToResponder(const std::string& datagram)
    {
        _peer.sendTo(datagram.data(), static_cast<int>(datagram.size()), _receiving.address());
    }

    std::string unicastAddress() const { return _peer.address().toString(); }

    static Advertisement::Ptr rootDevice(int lifetime = 1800)
    {
        return new Advertisement(Advertisement::AD_ROOT_DEVICE, deviceId, location, lifetime);
    }

    static Advertisement::Ptr device()
    {
        return new Advertisement(Advertisement::AD_DEVICE, deviceId, location, 1800);
    }

    static Advertisement::Ptr service(const std::string& type = "SwitchPower",
                                      const std::string& version = "1")
    {
        return new Advertisement(deviceId, URN(URN::URN_SERVICE, type, version), location, 1800);
    }

    static std::string field(const std::string& message, const std::string& name)
    {
        std::string::size_type pos = message.find("\r\n" + name + ": ");
        if (pos == std::string::npos)
            return "<none>";
        pos += name.size() + 4;
        return message.substr(pos, message.find("\r\n", pos) - pos);
    }

    Kivo::Test::ErrorCollector _errors;
    // Declared before the responder, which calls it until destroyed.
    Listener _listener;
    MulticastSocket _receiving;
    DatagramSocket _peer;
    SSDPResponder _responder;
};

} // namespace

TEST_F(SSDPResponderTest, AnnouncesOnlyOnceStartedThenThreeTimesAtOnce)
{
    _responder.setServer("TestOS/1 UPnP/1.0 Test/1");
    Advertisement::Ptr pRoot = rootDevice();
    _responder.publish(pRoot);
    expectSilence();

    Timestamp before = pRoot->lastSeen();
    auto started = std::chrono::steady_clock::now();
    _responder.start();
    std::string expected = "NOTIFY * HTTP/1.1\r\n"
                           "CACHE-CONTROL: max-age=1800\r\n"
                           "HOST: " +
                           unicastAddress() +
                           "\r\n"
                           "LOCATION: " +
                           location +
                           "\r\n"
                           "NT: upnp:rootdevice\r\n"
                           "NTS: ssdp:alive\r\n"
                           "SERVER: TestOS/1 UPnP/1.0 Test/1\r\n"
                           "USN: " +
                           deviceUuid +
                           "::upnp:rootdevice\r\n"
                           "\r\n";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(expected, receive()) << "alive message " << i;
    // Two repeats of 100 to 299 ms each; generous for slow builds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_GT(pRoot->lastSeen(), before);
    // The period is at least a quarter of the lifetime.
    expectSilence();
}

TEST_F(SSDPResponderTest, PublishingTwiceAndRevokingAnUnknownUSNFail)
{
    _responder.publish(rootDevice());
    try
    {
        _responder.publish(rootDevice());
        FAIL() << "second publish accepted";
    }
    catch (const ExistsException& exc)
    {
        EXPECT_EQ("Advertisement: " + deviceUuid + "::upnp:rootdevice", exc.message());
    }
    EXPECT_THROW(_responder.revoke(deviceUuid), NotFoundException);
    _responder.revoke(deviceUuid + "::upnp:rootdevice");
    EXPECT_THROW(_responder.revoke(deviceUuid + "::upnp:rootdevice"), NotFoundException);
    _responder.publish(rootDevice()); // gone from the table, so accepted again
    expectSilence();                  // nothing leaves while stopped
}

TEST_F(SSDPResponderTest, StopSaysByeByeForEachAdvertisementAndForgetsThem)
{
    _responder.publish(service());
    _responder.publish(rootDevice());
    _responder.start();
    for (int i = 0; i < 6; ++i)
        ASSERT_NE("", receive()) << "alive message " << i;
    expectSilence();

    _responder.stop();
    // In USN order: the root device's USN sorts before the service's.
    std::string first = receive();
    EXPECT_EQ("NOTIFY * HTTP/1.1\r\n"
              "HOST: " +
                  unicastAddress() +
                  "\r\n"
                  "NT: upnp:rootdevice\r\n"
                  "NTS: ssdp:byebye\r\n"
                  "USN: " +
                  deviceUuid + "::upnp:rootdevice\r\n\r\n",
              first);
    std::string second = receive();
    EXPECT_EQ("urn:schemas-upnp-org:service:SwitchPower:1", field(second, "NT"));
    EXPECT_EQ("ssdp:byebye", field(second, "NTS"));
    expectSilence();

    // The table is empty: a new start announces nothing, and the same
    // advertisement may be published again.
    _responder.start();
    expectSilence();
    _responder.publish(rootDevice());
    EXPECT_EQ("ssdp:alive", field(receive(), "NTS"));
}

TEST_F(SSDPResponderTest, SilentStopAndStopWhileStopped)
{
    _responder.publish(rootDevice());
    _responder.stop(); // not running: nothing happens, the table stays
    EXPECT_THROW(_responder.publish(rootDevice()), ExistsException);
    expectSilence();

    _responder.start();
    for (int i = 0; i < 3; ++i)
        ASSERT_NE("", receive());
    _responder.stop(SSDPResponder::STOP_SILENT);
    expectSilence(500);
    _responder.publish(rootDevice()); // forgotten by the stop
}

TEST_F(SSDPResponderTest, RevokeSendsByeByeOnlyWhileRunning)
{
    _responder.publish(rootDevice());
    _responder.revoke(deviceUuid + "::upnp:rootdevice");
    _responder.start();
    expectSilence();

    _responder.publish(device());
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(deviceUuid, field(receive(), "NT"));
    _responder.revoke(deviceUuid);
    std::string bye = receive();
    EXPECT_EQ("ssdp:byebye", field(bye, "NTS"));
    EXPECT_EQ(deviceUuid, field(bye, "USN"));
    // The cancelled alive task sends no more.
    expectSilence();
}

TEST_F(SSDPResponderTest, SendsSearchRequestsWithTheMaximumResponseTime)
{
    _responder.search("ssdp:all");
    EXPECT_EQ("M-SEARCH * HTTP/1.1\r\n"
              "HOST: " +
                  unicastAddress() +
                  "\r\n"
                  "MAN: \"ssdp:discover\"\r\n"
                  "MX: 2\r\n"
                  "ST: ssdp:all\r\n\r\n",
              receive());

    EXPECT_THROW(_responder.setMaxResponseTime(0), AssertionViolationException);
    EXPECT_EQ(2, _responder.getMaxResponseTime());
    _responder.setMaxResponseTime(5);
    _responder.search("upnp:rootdevice");
    std::string request = receive();
    EXPECT_EQ("5", field(request, "MX"));
    EXPECT_EQ("upnp:rootdevice", field(request, "ST"));
}

namespace
{

// A running responder with three published advertisements whose alive
// messages have been drained, so only answers reach the peer.
class SSDPSearchTest : public SSDPResponderTest
{
protected:
    SSDPSearchTest()
    {
        _responder.setServer("S");
        _responder.setMaxAnswerDelay(ANSWER_DELAY);
        _responder.publish(rootDevice());
        _responder.publish(device());
        _responder.publish(service("SwitchPower", "2"));
        _responder.start();
        for (int i = 0; i < 9; ++i)
            EXPECT_NE("", receive()) << "alive message " << i;
        expectSilence(100);
    }

    void searchFor(const std::string& st, const std::string& man = "\"ssdp:discover\"",
                   const std::string& mx = "1")
    {
        sendToResponder("M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: " + man + "\r\nMX: " + mx +
                        "\r\nST: " + st + "\r\n\r\n");
    }

    // Answers come within this, below the searches' MX of one second.
    static const long ANSWER_DELAY = 200;

    // The ST values of the answers that arrive within the answer delay and a
    // margin.
    // A longer wait may stop once that many have come.
    std::vector<std::string> answers(int waitMillis = ANSWER_DELAY + 300, std::size_t enough = SIZE_MAX)
    {
        std::vector<std::string> sts;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMillis);
        while (std::chrono::steady_clock::now() < end && sts.size() < enough)
        {
            std::string response = receive(100);
            if (!response.empty())
            {
                EXPECT_EQ(0u, response.find("HTTP/1.1 200 OK\r\n")) << response;
                sts.push_back(field(response, "ST"));
            }
        }
        std::sort(sts.begin(), sts.end());
        return sts;
    }
};

} // namespace

TEST_F(SSDPSearchTest, AnswersEverySearchTargetKind)
{
    searchFor("ssdp:all");
    std::vector<std::string> all = {deviceUuid, "upnp:rootdevice",
                                    "urn:schemas-upnp-org:service:SwitchPower:2"};
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, answers());

    searchFor("upnp:rootdevice");
    EXPECT_EQ(std::vector<std::string>{"upnp:rootdevice"}, answers());

    // A version 2 service answers a search for version 1, with the target.
    searchFor("urn:schemas-upnp-org:service:SwitchPower:1");
    EXPECT_EQ(std::vector<std::string>{"urn:schemas-upnp-org:service:SwitchPower:1"}, answers());
    searchFor("urn:schemas-upnp-org:service:SwitchPower:3");
    EXPECT_TRUE(answers().empty());
}

TEST_F(SSDPSearchTest, ResponseCarriesTheAdvertisementAndTheSearcher)
{
    searchFor(deviceUuid);
    std::string response = receive();
    std::string date = field(response, "Date");
    EXPECT_NE("<none>", date);
    EXPECT_EQ("HTTP/1.1 200 OK\r\n"
              "CACHE-CONTROL: max-age=1800\r\n"
              "Date: " +
                  date +
                  "\r\n"
                  "EXT: \r\n"
                  "HOST: " +
                  unicastAddress() +
                  "\r\n"
                  "LOCATION: " +
                  location +
                  "\r\n"
                  "SERVER: S\r\n"
                  "ST: " +
                  deviceUuid +
                  "\r\n"
                  "USN: " +
                  deviceUuid + "\r\n\r\n",
              response);
}

TEST_F(SSDPSearchTest, MalformedSearchesAreNotAnswered)
{
    searchFor("ssdp:all", "ssdp:discover");             // MAN without quotes
    searchFor("ssdp:all", "\"ssdp:discover\"", "soon"); // MX not a number
    searchFor("ssdp:all", "\"ssdp:discover\"", "0");    // no time allowed to answer
    searchFor("SSDP:ALL");                              // targets compare with case
    searchFor("not a urn");
    sendToResponder("M-SEARCH * HTTP/1.1\r\nMAN: \"ssdp:discover\"\r\nMX: 1\r\n\r\n"); // no ST
    EXPECT_TRUE(answers().empty());
    EXPECT_EQ(0u, _errors.count()) << _errors.text();
}

TEST_F(SSDPSearchTest, ARepeatedSearchIsAnsweredOnceWhileItsAnswersAreDue)
{
    // Control points send a search two or three times against loss; a flood
    // repeats it thousands of times. Either way one set of answers.
    for (int i = 0; i < 20; ++i)
        searchFor("ssdp:all");
    EXPECT_EQ(3u, answers(ANSWER_DELAY + 700).size());
    // Once its answers have gone, the same search is answered again.
    searchFor("ssdp:all");
    EXPECT_EQ(3u, answers().size());
}

TEST_F(SSDPSearchTest, AStepOfTheWallClockKeepsAnswersAndAnnouncements)
{
    // A short lifetime, announced every 2 s.
    _responder.publish(new Advertisement(deviceId, URN(URN::URN_DEVICE, "Light", "1"), location, 4));
    for (int i = 0; i < 3; ++i)
        EXPECT_NE("", receive()) << "alive message " << i;
    const long long hour = 3600LL * 1000000;
    for (const long long step : {-hour, hour})
    {
        SCOPED_TRACE(step < 0 ? "an hour back" : "an hour ahead");
        searchFor("upnp:rootdevice");
        EXPECT_EQ(1u, answers().size());
        Kivo::Test::WallClockStep stepped(step);
        // The search is answered again once its answer has gone, and the
        // short-lived advertisement keeps being announced.
        searchFor("upnp:rootdevice");
        EXPECT_EQ(1u, answers().size());
        bool announced = false;
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
             !announced && std::chrono::steady_clock::now() < end;)
            announced = receive(100).find("NT: urn:schemas-upnp-org:device:Light:1") != std::string::npos;
        EXPECT_TRUE(announced);
    }
}

TEST_F(SSDPSearchTest, AnswersAreRationedPerSenderAndInAll)
{
    struct Case
    {
        std::size_t perSender;
        std::size_t perSecond;
        std::size_t fromPeer;  // answers the peer gets to its 4 searches (6 wanted)
        std::size_t fromOther; // answers another host gets to its search for ssdp:all
    };
    const Case cases[] = {
        {4, 100, 4, 3}, // each sender its own share
        {100, 5, 5, 0}, // the total is shared
    };
    DatagramSocket other(SocketAddress("127.0.0.2", 0));
    for (const Case& c : cases)
    {
        SSDPResponder::SearchLimits limits;
        limits.answersPerSender = c.perSender;
        limits.answersPerSecond = c.perSecond;
        _responder.setSearchLimits(limits);
        for (const char* st : {"ssdp:all", "upnp:rootdevice", deviceUuid.c_str(),
                               "urn:schemas-upnp-org:service:SwitchPower:1"})
            searchFor(st);
        const std::string search = "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n"
                                   "MAN: \"ssdp:discover\"\r\nMX: 1\r\nST: ssdp:all\r\n\r\n";
        other.sendTo(search.data(), static_cast<int>(search.size()), _receiving.address());
        EXPECT_EQ(c.fromPeer, answers().size()) << c.perSender << " " << c.perSecond;
        std::size_t fromOther = 0;
        while (other.poll(Timespan(100000), Socket::SELECT_READ))
        {
            char buffer[4096];
            SocketAddress from;
            other.receiveFrom(buffer, sizeof(buffer), from);
            ++fromOther;
        }
        EXPECT_EQ(c.fromOther, fromOther) << c.perSender << " " << c.perSecond;
        // The buckets fill up again and the searches' answers are no longer due.
        Thread::sleep(1100);
    }
    EXPECT_EQ(0u, _errors.count()) << _errors.text();
}

TEST_F(SSDPSearchTest, AnMXAboveFiveIsTakenAsFive)
{
    // Searchers may ask for more, but a device answers within 5 seconds; an
    // MX of a day is scheduled without overflow.
    EXPECT_EQ(5, SSDPResponder::MAX_SEARCH_MX);
    _responder.setMaxAnswerDelay(24 * 3600 * 1000L);
    for (const char* mx : {"120", "2147483647"})
    {
        searchFor("ssdp:all", "\"ssdp:discover\"", mx);
        EXPECT_EQ(3u, answers(SSDPResponder::MAX_SEARCH_MX * 1000 + 500, 3).size()) << mx;
    }
    EXPECT_EQ(0u, _errors.count()) << _errors.text();
}

TEST_F(SSDPResponderTest, AliveMessagesAndSearchResponsesBecomeAdvertisements)
{
    Listener& listener = _listener;
    listener.attach(_responder);
    _responder.start();

    const std::string nt = "urn:schemas-upnp-org:device:DimmableLight:1";
    sendToResponder("NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nCACHE-CONTROL: max-age = 1800\r\n"
                    "LOCATION: http://10.0.0.7/d.xml\r\nNT: " +
                    nt + "\r\nNTS: ssdp:alive\r\nSERVER: Lamp/1\r\nUSN: " + deviceUuid + "::" + nt +
                    "\r\n\r\n");
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return listener.seen().size() == 1; }));
    Advertisement::Ptr pSeen = listener.seen()[0];
    EXPECT_EQ(Advertisement::AD_DEVICE_TYPE, pSeen->type());
    EXPECT_EQ(nt, pSeen->notificationType().toString());
    EXPECT_EQ(1800, pSeen->lifetime());
    EXPECT_EQ("http://10.0.0.7/d.xml", pSeen->location());
    EXPECT_EQ(unicastAddress(), pSeen->attributes().get("HOST"));
    EXPECT_EQ("Lamp/1", pSeen->attributes().get("SERVER"));
    EXPECT_FALSE(pSeen->attributes().has("ST"));

    // no-cache has no digits: lifetime 0, expired at once; no SERVER field.
    sendToResponder("NOTIFY * HTTP/1.1\r\nCACHE-CONTROL: no-cache\r\nLOCATION: x\r\nNT: upnp:rootdevice\r\n"
                    "NTS: ssdp:alive\r\nUSN: " +
                    deviceUuid + "::upnp:rootdevice\r\n\r\n");
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return listener.seen().size() == 2; }));
    EXPECT_EQ(0, listener.seen()[1]->lifetime());
    EXPECT_TRUE(listener.seen()[1]->expired());
    EXPECT_EQ("", listener.seen()[1]->attributes().get("SERVER"));

    sendToResponder("HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=99999999999999\r\nEXT: \r\nLOCATION: y\r\n"
                    "ST: upnp:rootdevice\r\nUSN: " +
                    deviceUuid + "::upnp:rootdevice\r\n\r\n");
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return listener.seen().size() == 3; }));
    Advertisement::Ptr pAnswer = listener.seen()[2];
    EXPECT_EQ(Advertisement::AD_ROOT_DEVICE, pAnswer->type());
    EXPECT_EQ("upnp:rootdevice", pAnswer->attributes().get("ST"));
    EXPECT_EQ(2147483647, pAnswer->lifetime()); // saturated, not overflowed
    EXPECT_EQ("y", pAnswer->location());
}

TEST_F(SSDPResponderTest, ByeByeReportsTheUSNAsReceived)
{
    Listener& listener = _listener;
    listener.attach(_responder);
    _responder.start();
    sendToResponder("NOTIFY * HTTP/1.1\r\nNT: whatever\r\nNTS: ssdp:byebye\r\nUSN: not even a USN\r\n\r\n");
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return listener.gone().size() == 1; }));
    EXPECT_EQ("not even a USN", listener.gone()[0]);
}

TEST_F(SSDPResponderTest, RestartedAtOnceItReceivesAgain)
{
    Listener& listener = _listener;
    listener.attach(_responder);
    _responder.start();
    _responder.stop();
    // The first receive loop may still be ending here.
    _responder.start();
    sendToResponder("NOTIFY * HTTP/1.1\r\nNTS: ssdp:byebye\r\nUSN: " + deviceUuid + "\r\n\r\n");
    EXPECT_TRUE(Kivo::Test::waitUntil([&] { return listener.gone().size() == 1; }));
}

TEST_F(SSDPResponderTest, MalformedOrForeignMessagesFireNoEvent)
{
    Listener& listener = _listener;
    listener.attach(_responder);
    _responder.start();
    const std::string usn = "USN: " + deviceUuid + "::upnp:rootdevice\r\n";
    const std::string messages[] = {
        // alive without LOCATION
        "NOTIFY * HTTP/1.1\r\nCACHE-CONTROL: max-age=10\r\nNT: upnp:rootdevice\r\nNTS: ssdp:alive\r\n" + usn +
            "\r\n",
        // alive with a service id as NT, and one with a USN that is no USN
        "NOTIFY * HTTP/1.1\r\nCACHE-CONTROL: max-age=10\r\nLOCATION: x\r\nNT: urn:upnp-org:serviceId:A\r\n"
        "NTS: ssdp:alive\r\n" +
            usn + "\r\n",
        "NOTIFY * HTTP/1.1\r\nCACHE-CONTROL: max-age=10\r\nLOCATION: x\r\nNT: upnp:rootdevice\r\n"
        "NTS: ssdp:alive\r\nUSN: upnp:rootdevice\r\n\r\n",
        // byebye without USN, an unknown NTS, values compared with case
        "NOTIFY * HTTP/1.1\r\nNTS: ssdp:byebye\r\n\r\n",
        "NOTIFY * HTTP/1.1\r\nNTS: ssdp:update\r\n" + usn + "\r\n",
        "NOTIFY * HTTP/1.1\r\nNTS: SSDP:BYEBYE\r\n" + usn + "\r\n",
        "notify * HTTP/1.1\r\nNTS: ssdp:byebye\r\n" + usn + "\r\n",
        // a negative answer and one without ST
        "HTTP/1.1 404 Not Found\r\nCACHE-CONTROL: max-age=10\r\nLOCATION: y\r\nST: upnp:rootdevice\r\n" +
            usn + "\r\n",
        "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=10\r\nLOCATION: y\r\n" + usn + "\r\n",
    };
    for (const auto& message : messages)
        sendToResponder(message);
    // A valid byebye last: once it is through, the others have been handled.
    sendToResponder("NOTIFY * HTTP/1.1\r\nNTS: ssdp:byebye\r\n" + usn + "\r\n");
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return listener.gone().size() == 1; }));
    EXPECT_TRUE(listener.seen().empty());
    EXPECT_EQ(0u, _errors.count()) << _errors.text();
}

TEST(SSDPResponder, UsesTheCallersTimerAndUnicastSocket)
{
    Util::Timer timer;
    MulticastSocket receiving(SocketAddress("127.0.0.1", 0));
    MulticastSocket unicast(SocketAddress("127.0.0.1", 0));
    DatagramSocket peer(SocketAddress("127.0.0.1", 0));
    {
        SSDPResponder responder(timer, receiving, unicast, peer.address());
        EXPECT_EQ(peer.address().toString(), responder.groupAddress().toString());
        EXPECT_EQ(2, responder.getMaxResponseTime());
        EXPECT_NE(std::string::npos, responder.getServer().find(" UPnP/1.0 Pellmark_UPnP/1.0"));
        responder.search("ssdp:all");
        ASSERT_TRUE(peer.poll(Timespan(5, 0), Socket::SELECT_READ));
        char buffer[4096];
        SocketAddress from;
        peer.receiveFrom(buffer, sizeof(buffer), from);
        EXPECT_EQ(unicast.address().toString(), from.toString());
        // The caller's timer may still run a task of the responder: its tasks
        // go before the responder does.
        timer.cancel(true);
    }
    // With the default group and a created unicast socket bound beside the
    // receiving socket.
    SSDPResponder responder(timer, receiving);
    EXPECT_EQ("239.255.255.250:1900", responder.groupAddress().toString());
}

TEST(SSDPResponder, TasksLeftOnASharedTimerDoNothingOnceTheResponderIsGone)
{
    // Stopping schedules a byebye per advertisement, 10 ms apart, on the
    // caller's timer; the responder goes at once, before most have run.
    Util::Timer timer;
    MulticastSocket receiving(SocketAddress("127.0.0.1", 0));
    MulticastSocket unicast(SocketAddress("127.0.0.1", 0));
    DatagramSocket peer(SocketAddress("127.0.0.1", 0));
    auto pResponder = std::make_unique<SSDPResponder>(timer, receiving, unicast, peer.address());
    const UUID uuid("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    for (int i = 0; i < 20; ++i)
        pResponder->publish(new Advertisement(uuid, URN(URN::URN_SERVICE, "Service" + std::to_string(i), "1"),
                                              "http://127.0.0.1:1/d.xml", 1800));
    pResponder->start();
    pResponder->stop();
    pResponder.reset();
    Thread::sleep(400);
    timer.cancel(true);
}
