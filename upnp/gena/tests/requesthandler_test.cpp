#include "genatestsupport.h"

#include "kivo/drovik/orb.h"
#include "kivo/event.h"
#include "kivo/net/httpclientsession.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socketaddress.h"
#include "kivo/net/streamsocket.h"
#include "kivo/nullstream.h"
#include "kivo/testsupport/httpexchange.h"
#include "kivo/testsupport/scriptedserver.h"
#include "kivo/testsupport/steppedclock.h"
#include "kivo/testsupport/waituntil.h"
#include "kivo/thread.h"
#include "kivo/threadpool.h"
#include "kivo/upnp/gena/listener.h"
#include "kivo/upnp/gena/requesthandler.h"
#include "kivo/upnp/gena/transportfactory.h"
#include "kivo/util/timer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

using namespace Kivo::UPnP::GENA;
using namespace Kivo::UPnP::GENA::Test;
using Kivo::AutoPtr;
using Kivo::Drovik::ORB;
using Kivo::Net::HTTPResponse;

namespace
{

using Headers = std::vector<std::pair<std::string, std::string>>;

// One process that is device and control point at once: its HTTP server
// routes every request to a GENA request handler, and a counter service
// with an event dispatcher is registered with the broker.
class GENADevice : public ::testing::Test
{
protected:
    GENADevice()
    {
        pListener = new Listener(server.endPoint(), timer);
        server.start(
            [this](Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response)
            {
                RequestHandler handler(*pListener);
                handler.handleRequest(request, response);
            });
        TransportFactory::registerFactory();
        ORB& orb = ORB::instance();
        listenerId = orb.registerListener(pListener);
        orb.registerSkeleton(COUNTER_TYPE, new CounterSkeleton);
        objectURI = orb.registerObject(new CounterRemoteObject("c1"), listenerId);
        orb.registerEventDispatcher(objectURI, pDispatcher);
        objectPath = Kivo::URI(objectURI).getPathEtc();
    }

    ~GENADevice() override
    {
        // Initial events and renewals run on the default pool and need the
        // server, the listener and the broker's registrations.
        timer.cancel(true);
        Kivo::ThreadPool::defaultPool().joinAll();
        ORB& orb = ORB::instance();
        orb.unregisterListener(listenerId, true);
        orb.unregisterSkeleton(COUNTER_TYPE, true);
        TransportFactory::unregisterFactory();
    }

    // At a limit: the subscription first can still be renewed, and once it is
    // cancelled a new one made with subscribe takes its place.
    void expectRenewedCancelledAndReplaced(const HTTPResponse& first, const Headers& subscribe)
    {
        EXPECT_EQ(
            HTTPResponse::HTTP_OK,
            send("SUBSCRIBE", objectPath, {{"SID", first.get("SID")}, {"TIMEOUT", "Second-60"}}).getStatus());
        EXPECT_EQ(HTTPResponse::HTTP_OK,
                  send("UNSUBSCRIBE", objectPath, {{"SID", first.get("SID")}}).getStatus());
        EXPECT_EQ(HTTPResponse::HTTP_OK, send("SUBSCRIBE", objectPath, subscribe).getStatus());
    }

    HTTPResponse send(const std::string& method, const std::string& path, const Headers& headers,
                      const std::string& body = std::string())
    {
        std::string answer;
        return Kivo::Test::exchangeHTTP(Kivo::Net::SocketAddress(server.endPoint()), method, path, headers,
                                        body, answer);
    }

    Kivo::Util::Timer timer;
    LoopbackServer server;
    AutoPtr<Listener> pListener;
    AutoPtr<CounterEventDispatcher> pDispatcher = new CounterEventDispatcher;
    std::string listenerId;
    std::string objectURI;
    std::string objectPath;
};

const std::string CALLBACK_OK = "<http://127.0.0.1:9/cb>";

// Sends a SUBSCRIBE from the loopback address sourceHost to the server and
// returns the answer's status code (0 when there is none): a second
// loopback address stands for another host.
int subscribeFrom(const std::string& sourceHost, const LoopbackServer& server, const std::string& path,
                  const std::string& callback)
{
    Kivo::URI uri("http://" + server.endPoint());
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    std::unique_ptr<int, void (*)(int*)> closer(new int(fd),
                                                [](int* pFd)
                                                {
                                                    ::close(*pFd);
                                                    delete pFd;
                                                });
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    sockaddr_in source{};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, sourceHost.c_str(), &source.sin_addr);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(uri.getPort());
    ::inet_pton(AF_INET, uri.getHost().c_str(), &target.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof(source)) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0)
        return 0;
    const std::string request = "SUBSCRIBE " + path + " HTTP/1.1\r\nHOST: " + server.endPoint() +
                                "\r\nCALLBACK: " + callback +
                                "\r\nNT: upnp:event\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
        return 0;
    std::string answer;
    char buffer[512];
    ssize_t received = 0;
    while (answer.find("\r\n") == std::string::npos && (received = ::recv(fd, buffer, sizeof(buffer), 0)) > 0)
        answer.append(buffer, static_cast<std::size_t>(received));
    // "HTTP/1.1 200 OK"
    const std::size_t space = answer.find(' ');
    return space == std::string::npos ? 0 : std::atoi(answer.c_str() + space + 1);
}

} // namespace

TEST_F(GENADevice, SubscriberGetsInitialStateThenEventsUntilItUnsubscribes)
{
    FixedStateProvider provider({{"Count", "0"}, {"Name", "a&b"}});
    pListener->registerStateProvider(objectURI, &provider);
    AutoPtr<RecordingSubscriber> pSubscriber = new RecordingSubscriber(objectURI);
    pListener->subscribeToEvents(pSubscriber);

    // Registered before it was answered; the initial event, last variable
    // first, follows the answer.
    EXPECT_EQ(1u, pDispatcher->subscriberCount());
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return pSubscriber->received().size() == 2; }));
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ((Pairs{{"Name", "a&b"}, {"Count", "0"}}), pSubscriber->received());

    pDispatcher->countChanged(5);
    pDispatcher->countChanged(6);
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return pSubscriber->received().size() == 4; }));
    EXPECT_EQ((Pairs{{"Name", "a&b"}, {"Count", "0"}, {"Count", "5"}, {"Count", "6"}}),
              pSubscriber->received());

    pListener->unsubscribeFromEvents(pSubscriber);
    EXPECT_EQ(0u, pDispatcher->subscriberCount());
    pListener->unregisterStateProvider(objectURI);
}

TEST_F(GENADevice, EmptyStateRegistersWithoutInitialEvent)
{
    FixedStateProvider provider({});
    pListener->registerStateProvider(objectURI, &provider);
    AutoPtr<RecordingSubscriber> pSubscriber = new RecordingSubscriber(objectURI);
    pListener->subscribeToEvents(pSubscriber);
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return pDispatcher->subscriberCount() == 1; }));
    EXPECT_TRUE(pSubscriber->received().empty());
    pListener->unsubscribeFromEvents(pSubscriber);
    pListener->unregisterStateProvider(objectURI);
}

TEST_F(GENADevice, SubscribeRequestsAreChecked)
{
    struct Case
    {
        Headers headers;
        HTTPResponse::HTTPStatus status;
        std::string timeout; // expected TIMEOUT answer for 200
    };
    const std::vector<Case> cases{
        {{}, HTTPResponse::HTTP_PRECONDITION_FAILED, ""},
        {{{"SID", "uuid:a"}, {"CALLBACK", CALLBACK_OK}}, HTTPResponse::HTTP_BAD_REQUEST, ""},
        {{{"SID", "uuid:a"}, {"NT", "upnp:event"}}, HTTPResponse::HTTP_BAD_REQUEST, ""},
        {{{"CALLBACK", "http://127.0.0.1:9/cb"}, {"NT", "upnp:event"}},
         HTTPResponse::HTTP_PRECONDITION_FAILED,
         ""},
        {{{"CALLBACK", ">http://127.0.0.1:9/cb<"}, {"NT", "upnp:event"}},
         HTTPResponse::HTTP_PRECONDITION_FAILED,
         ""},
        {{{"CALLBACK", CALLBACK_OK}}, HTTPResponse::HTTP_PRECONDITION_FAILED, ""},
        {{{"CALLBACK", CALLBACK_OK}, {"NT", "upnp:other"}}, HTTPResponse::HTTP_PRECONDITION_FAILED, ""},
        {{{"CALLBACK", CALLBACK_OK}, {"NT", "upnp:event"}, {"TIMEOUT", "Minute-5"}},
         HTTPResponse::HTTP_PRECONDITION_FAILED,
         ""},
        {{{"CALLBACK", CALLBACK_OK}, {"NT", "upnp:event"}, {"TIMEOUT", "Second-abc"}},
         HTTPResponse::HTTP_PRECONDITION_FAILED,
         ""},
        {{{"SID", "UUID:a"}}, HTTPResponse::HTTP_PRECONDITION_FAILED, ""},
        // Events only ever go to http callbacks.
        {{{"CALLBACK", "<ftp://127.0.0.1/cb>"}, {"NT", "upnp:event"}},
         HTTPResponse::HTTP_PRECONDITION_FAILED,
         ""},
        {{{"CALLBACK", "<file:///tmp/cb>"}, {"NT", "upnp:event"}},
         HTTPResponse::HTTP_PRECONDITION_FAILED,
         ""},
        // And only to the host that subscribed (127.0.0.1), named by its
        // address: never to another host, nor by a name.
        {{{"CALLBACK", "<http://127.0.0.2:9/cb>"}, {"NT", "upnp:event"}},
         HTTPResponse::HTTP_PRECONDITION_FAILED,
         ""},
        {{{"CALLBACK", "<http://localhost:9/cb>"}, {"NT", "upnp:event"}},
         HTTPResponse::HTTP_PRECONDITION_FAILED,
         ""},
        {{{"CALLBACK", "<http://127.0.0.2:9/cb><http://127.0.0.1:9/cb>"}, {"NT", "upnp:event"}},
         HTTPResponse::HTTP_PRECONDITION_FAILED,
         ""},
        {{{"CALLBACK", CALLBACK_OK}, {"NT", "upnp:event"}}, HTTPResponse::HTTP_OK, "Second-1800"},
        // A duration that has run out before it began gets the default.
        {{{"CALLBACK", CALLBACK_OK}, {"NT", "upnp:event"}, {"TIMEOUT", "Second--5"}},
         HTTPResponse::HTTP_OK,
         "Second-1800"},
        {{{"CALLBACK", CALLBACK_OK}, {"NT", "upnp:event"}, {"TIMEOUT", "Second-0"}},
         HTTPResponse::HTTP_OK,
         "Second-1800"},
        // An infinite subscription is granted the device's longest one.
        {{{"CALLBACK", CALLBACK_OK + "<http://127.0.0.1:9/second>"},
          {"NT", "upnp:event"},
          {"TIMEOUT", "second-INFINITE"}},
         HTTPResponse::HTTP_OK,
         "Second-1800"},
        // Each URL of the header is tried: more than a few are refused.
        {{{"CALLBACK",
           []
           {
               std::string urls;
               for (int i = 0; i < 9; ++i)
                   urls += "<http://127.0.0.1:9/" + std::to_string(i) + ">";
               return urls;
           }()},
          {"NT", "upnp:event"}},
         HTTPResponse::HTTP_PRECONDITION_FAILED,
         ""},
        // A renewal of an SID the device does not hold.
        {{{"SID", "uuid:a"}, {"TIMEOUT", "Second-60"}}, HTTPResponse::HTTP_PRECONDITION_FAILED, ""},
    };
    std::vector<std::string> sids;
    for (const Case& c : cases)
    {
        const HTTPResponse response = send("SUBSCRIBE", objectPath, c.headers);
        const std::string label = c.headers.empty() ? "none" : c.headers[0].second;
        EXPECT_EQ(c.status, response.getStatus()) << label;
        if (c.status != HTTPResponse::HTTP_OK)
            continue;
        EXPECT_EQ(c.timeout, response.get("TIMEOUT", "")) << label;
        const std::string sid = response.get("SID", "");
        EXPECT_EQ(0u, sid.find("uuid:")) << label;
        sids.push_back(sid);
    }
    ASSERT_EQ(4u, sids.size());
    EXPECT_NE(sids[0], sids[1]);
    // All are registered, and live, by the time they are answered; the
    // unknown renewal created nothing.
    EXPECT_EQ(4u, pDispatcher->liveSubscribers());

    const HTTPResponse renewed = send("SUBSCRIBE", objectPath, {{"SID", sids[0]}, {"TIMEOUT", "Second-60"}});
    EXPECT_EQ(HTTPResponse::HTTP_OK, renewed.getStatus());
    EXPECT_EQ(sids[0], renewed.get("SID", ""));
    EXPECT_EQ("Second-60", renewed.get("TIMEOUT", ""));
    EXPECT_EQ(4u, pDispatcher->subscriberCount());
}

TEST_F(GENADevice, SubscriptionNeedsNoThreadOfTheSharedPool)
{
    // With every thread of the default pool busy, the subscriber is still
    // registered when answered, its initial event comes first, and an event
    // fired at once after the answer is not lost.
    BusyDefaultPool busy;
    FixedStateProvider provider({{"Count", "0"}, {"Name", "n"}});
    pListener->registerStateProvider(objectURI, &provider);
    AutoPtr<RecordingSubscriber> pSubscriber = new RecordingSubscriber(objectURI);
    pListener->subscribeToEvents(pSubscriber);
    EXPECT_EQ(1u, pDispatcher->subscriberCount());
    pDispatcher->countChanged(5);
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return pSubscriber->received().size() == 3; }));
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ((Pairs{{"Name", "n"}, {"Count", "0"}, {"Count", "5"}}), pSubscriber->received());
    pListener->unsubscribeFromEvents(pSubscriber);
    pListener->unregisterStateProvider(objectURI);
}

TEST_F(GENADevice, FiringAnEventDoesNotWaitForTheSubscriber)
{
    // A subscriber that answers a NOTIFY only once the firing thread has
    // moved on: a delivery on the firing thread would wait for it.
    Kivo::Event fired(false);
    std::atomic<bool> waitedInVain{false};
    LoopbackServer subscriber;
    std::vector<SeenRequest> notifications;
    Kivo::FastMutex mutex;
    subscriber.start(
        [&](Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response)
        {
            SeenRequest seen;
            for (const auto& field : request)
                seen.headers[field.first] = field.second;
            Kivo::StreamCopier::copyToString(request.stream(), seen.body);
            if (!fired.tryWait(5000))
                waitedInVain = true;
            {
                Kivo::ScopedLock<Kivo::FastMutex> lock(mutex);
                notifications.push_back(seen);
            }
            response.send();
        });
    const HTTPResponse subscribed =
        send("SUBSCRIBE", objectPath,
             {{"CALLBACK", "<http://" + subscriber.endPoint() + "/cb>"}, {"NT", "upnp:event"}});
    ASSERT_EQ(HTTPResponse::HTTP_OK, subscribed.getStatus());

    for (int value = 1; value <= 3; ++value)
        pDispatcher->countChanged(value);
    fired.set();
    ASSERT_TRUE(Kivo::Test::waitUntil(
        [&]
        {
            Kivo::ScopedLock<Kivo::FastMutex> lock(mutex);
            return notifications.size() == 3;
        }));
    EXPECT_FALSE(waitedInVain);
    // In order, with the subscriber's SID and a body of announced length.
    for (std::size_t i = 0; i < notifications.size(); ++i)
    {
        const SeenRequest& seen = notifications[i];
        EXPECT_EQ(std::to_string(i + 1), seen.header("SEQ"));
        EXPECT_EQ(subscribed.get("SID"), seen.header("SID"));
        EXPECT_EQ("upnp:propchange", seen.header("NTS"));
        EXPECT_EQ(std::to_string(seen.body.size()), seen.header("Content-Length"));
        EXPECT_NE(std::string::npos, seen.body.find("<Count>" + std::to_string(i + 1) + "</Count>"));
    }
}

// A CALLBACK with several URLs: each notification is tried at them in
// order until one takes it (UPnP Device Architecture 1.1, 4.1.2): past a
// URL that refuses the connection and one that answers an error.
TEST_F(GENADevice, CallbackURLsAreTriedInOrderUntilOneTakesTheNotification)
{
    std::string closed;
    {
        Kivo::Net::ServerSocket unused(Kivo::Net::SocketAddress("127.0.0.1", 0));
        closed = unused.address().toString();
    }
    LoopbackServer refusing;
    refusing.startRecording([](const SeenRequest&, Kivo::Net::HTTPServerResponse& response)
                            { response.setStatusAndReason(HTTPResponse::HTTP_NOT_FOUND); });
    LoopbackServer taking;
    taking.startRecording([](const SeenRequest&, Kivo::Net::HTTPServerResponse&) {});
    LoopbackServer last;
    last.startRecording([](const SeenRequest&, Kivo::Net::HTTPServerResponse&) {});
    const HTTPResponse subscribed =
        send("SUBSCRIBE", objectPath,
             {{"CALLBACK", "<http://" + closed + "/gone> <http://" + refusing.endPoint() + "/wrong><http://" +
                               taking.endPoint() + "/cb><http://" + last.endPoint() + "/cb>"},
              {"NT", "upnp:event"}});
    ASSERT_EQ(HTTPResponse::HTTP_OK, subscribed.getStatus());
    for (int value = 1; value <= 2; ++value)
        pDispatcher->countChanged(value);
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return taking.seen().size() == 2; }));
    for (std::size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ("/cb", taking.seen()[i].uri);
        EXPECT_EQ(std::to_string(i + 1), taking.seen()[i].header("SEQ"));
        EXPECT_EQ(subscribed.get("SID"), taking.seen()[i].header("SID"));
    }
    EXPECT_EQ(2u, refusing.seen().size());
    // Once one URL has taken it, the notification goes no further.
    EXPECT_TRUE(last.seen().empty());
    // The subscriber is no failing one.
    EXPECT_EQ(1u, pDispatcher->liveSubscribers());
}

TEST_F(GENADevice, InitialEventLeavesTheSubscriberTimeToTakeItsAnswer)
{
    // The answer and the initial event come over different connections; a
    // subscriber that reads the event before its answer cannot match the
    // SID. The event follows the answer only after a pause (200 ms), timed
    // here from before the request, which the answer cannot precede: when
    // the subscriber gets round to reading the answer depends on how busy
    // the machine is.
    FixedStateProvider provider({{"Count", "0"}, {"Name", "n"}});
    pListener->registerStateProvider(objectURI, &provider);
    std::chrono::steady_clock::time_point notified;
    Kivo::Event arrived(false);
    LoopbackServer subscriber;
    subscriber.start(
        [&](Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response)
        {
            Kivo::NullOutputStream discard;
            Kivo::StreamCopier::copyStream(request.stream(), discard);
            if (request.get("SEQ", "") == "0")
            {
                notified = std::chrono::steady_clock::now();
                arrived.set();
            }
            response.send();
        });
    const auto requested = std::chrono::steady_clock::now();
    const HTTPResponse subscribed =
        send("SUBSCRIBE", objectPath,
             {{"CALLBACK", "<http://" + subscriber.endPoint() + "/cb>"}, {"NT", "upnp:event"}});
    ASSERT_EQ(HTTPResponse::HTTP_OK, subscribed.getStatus());
    ASSERT_TRUE(arrived.tryWait(10000));
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(notified - requested).count(), 200);
    pListener->unregisterStateProvider(objectURI);
}

TEST_F(GENADevice, NotificationsSurviveASubscriberClosingItsKeptAliveConnection)
{
    // A subscriber that answers each NOTIFY as if keeping the connection
    // and then closes it: the next notification finds a dead connection and
    // must go again on a new one instead of being dropped.
    TransportFactory::unregisterFactory();
    TransportFactory::registerFactory(Kivo::Timespan(5, 0), true, Kivo::Timespan(8, 0));
    Kivo::Net::ServerSocket socket(Kivo::Net::SocketAddress("127.0.0.1", 0));
    std::vector<std::string> sequences;
    Kivo::FastMutex mutex;
    std::thread subscriber(
        [&]
        {
            for (int connection = 0; connection < 3; ++connection)
            {
                if (!socket.poll(Kivo::Timespan(10, 0), Kivo::Net::Socket::SELECT_READ))
                    return;
                Kivo::Net::StreamSocket peer = socket.acceptConnection();
                peer.setReceiveTimeout(Kivo::Timespan(10, 0));
                std::string request;
                char buffer[4096];
                for (int n; request.find("</e:propertyset>") == std::string::npos &&
                            (n = peer.receiveBytes(buffer, sizeof(buffer))) > 0;)
                    request.append(buffer, static_cast<std::size_t>(n));
                const std::string::size_type seq = request.find("SEQ: ");
                {
                    Kivo::ScopedLock<Kivo::FastMutex> lock(mutex);
                    sequences.push_back(seq == std::string::npos ? "?" : request.substr(seq + 5, 1));
                }
                const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
                peer.sendBytes(answer.data(), static_cast<int>(answer.size()));
                peer.close();
            }
        });
    const HTTPResponse subscribed =
        send("SUBSCRIBE", objectPath,
             {{"CALLBACK", "<http://" + socket.address().toString() + "/cb>"}, {"NT", "upnp:event"}});
    ASSERT_EQ(HTTPResponse::HTTP_OK, subscribed.getStatus());
    for (int value = 1; value <= 2; ++value)
    {
        pDispatcher->countChanged(value);
        EXPECT_TRUE(Kivo::Test::waitUntil(
            [&]
            {
                Kivo::ScopedLock<Kivo::FastMutex> lock(mutex);
                return sequences.size() == static_cast<std::size_t>(value);
            }));
        // Let the subscriber's close arrive before the next notification.
        Kivo::Thread::sleep(100);
    }
    pDispatcher->countChanged(3);
    subscriber.join();
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), sequences);
}

TEST_F(GENADevice, OtherRequests)
{
    EXPECT_EQ(HTTPResponse::HTTP_METHOD_NOT_ALLOWED, send("GET", objectPath, {}).getStatus());
    EXPECT_EQ(HTTPResponse::HTTP_OK, send("HEAD", objectPath, {}).getStatus());
    EXPECT_EQ(HTTPResponse::HTTP_BAD_REQUEST, send("UNSUBSCRIBE", objectPath, {}).getStatus());
    EXPECT_EQ(HTTPResponse::HTTP_PRECONDITION_FAILED,
              send("UNSUBSCRIBE", objectPath, {{"SID", "uuid:unknown"}}).getStatus());
    EXPECT_EQ(HTTPResponse::HTTP_PRECONDITION_FAILED, send("NOTIFY", "/upnp-eventing", {}).getStatus());
    EXPECT_EQ(HTTPResponse::HTTP_PRECONDITION_FAILED,
              send("NOTIFY", "/upnp-eventing", {{"SID", "uuid:unknown"}}).getStatus());
    // An object without dispatcher is the HTTP server's to answer.
    EXPECT_NE(HTTPResponse::HTTP_OK, send("SUBSCRIBE", "/upnp-eventing/Counter/none",
                                          {{"CALLBACK", CALLBACK_OK}, {"NT", "upnp:event"}})
                                         .getStatus());

    const HTTPResponse subscribed =
        send("SUBSCRIBE", objectPath, {{"CALLBACK", CALLBACK_OK}, {"NT", "upnp:event"}});
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return pDispatcher->subscriberCount() == 1; }));
    EXPECT_EQ(HTTPResponse::HTTP_OK,
              send("UNSUBSCRIBE", objectPath, {{"SID", subscribed.get("SID")}}).getStatus());
    EXPECT_EQ(0u, pDispatcher->subscriberCount());
}

TEST_F(GENADevice, NotificationsReachTheSubscriberOfTheirSID)
{
    // The device answers with its own SID; the test then plays the device.
    AutoPtr<RecordingSubscriber> pSubscriber = new RecordingSubscriber(objectURI);
    pListener->subscribeToEvents(pSubscriber);
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return pDispatcher->subscriberCount() == 1; }));
    const std::string sid = pDispatcher->firstSID();

    const std::string body =
        "<?xml version=\"1.0\"?><e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\">"
        "<e:property><Count>1</Count></e:property><e:property><Name>n</Name></e:property>"
        "</e:propertyset>";
    const Headers headers{{"SID", sid}, {"NT", "upnp:event"}, {"NTS", "upnp:propchange"}, {"SEQ", "9"}};
    EXPECT_EQ(HTTPResponse::HTTP_OK, send("NOTIFY", "/upnp-eventing", headers, body).getStatus());
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ((Pairs{{"Name", "n"}, {"Count", "1"}}), pSubscriber->received());

    EXPECT_NE(HTTPResponse::HTTP_OK,
              send("NOTIFY", "/upnp-eventing", headers, "<e:propertyset>").getStatus());
    EXPECT_EQ(2u, pSubscriber->received().size());
    pListener->unsubscribeFromEvents(pSubscriber);
}

TEST_F(GENADevice, SubscriptionsPastTheCapAreRefused)
{
    pListener->setMaxEventSubscriptions(2);
    const Headers subscribe{{"CALLBACK", CALLBACK_OK}, {"NT", "upnp:event"}};
    const HTTPResponse first = send("SUBSCRIBE", objectPath, subscribe);
    ASSERT_EQ(HTTPResponse::HTTP_OK, first.getStatus());
    ASSERT_EQ(HTTPResponse::HTTP_OK, send("SUBSCRIBE", objectPath, subscribe).getStatus());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(HTTPResponse::HTTP_SERVICE_UNAVAILABLE,
                  send("SUBSCRIBE", objectPath, subscribe).getStatus());
    EXPECT_EQ(2u, pDispatcher->subscriberCount());
    // Renewals go on past the cap; a cancelled subscription frees its place.
    expectRenewedCancelledAndReplaced(first, subscribe);
    EXPECT_EQ(2u, pDispatcher->subscriberCount());
}

TEST_F(GENADevice, SubscriptionsEndAtTheLongestDurationUnlessRenewed)
{
    pListener->setMaxEventSubscriptions(1);
    pListener->setMaxEventSubscriptionTimeout(1);
    const Headers infinite{{"CALLBACK", CALLBACK_OK}, {"NT", "upnp:event"}, {"TIMEOUT", "Second-infinite"}};
    const HTTPResponse first = send("SUBSCRIBE", objectPath, infinite);
    ASSERT_EQ(HTTPResponse::HTTP_OK, first.getStatus());
    EXPECT_EQ("Second-1", first.get("TIMEOUT", ""));
    const HTTPResponse renewed =
        send("SUBSCRIBE", objectPath, {{"SID", first.get("SID")}, {"TIMEOUT", "Second-60"}});
    EXPECT_EQ(HTTPResponse::HTTP_OK, renewed.getStatus());
    EXPECT_EQ("Second-1", renewed.get("TIMEOUT", ""));
    EXPECT_EQ(HTTPResponse::HTTP_SERVICE_UNAVAILABLE, send("SUBSCRIBE", objectPath, infinite).getStatus());

    // Not renewed, it ends and its place is free again.
    ASSERT_TRUE(
        Kivo::Test::waitUntil([&] { return pDispatcher->liveSubscribers() == 0; }, std::chrono::seconds(5)));
    EXPECT_EQ(HTTPResponse::HTTP_OK, send("SUBSCRIBE", objectPath, infinite).getStatus());

    // Without a longest duration, infinite is granted as asked.
    pListener->setMaxEventSubscriptions(2);
    pListener->setMaxEventSubscriptionTimeout(0);
    const HTTPResponse unlimited = send("SUBSCRIBE", objectPath, infinite);
    EXPECT_EQ(HTTPResponse::HTTP_OK, unlimited.getStatus());
    EXPECT_EQ("Second-infinite", unlimited.get("TIMEOUT", ""));
}

TEST_F(GENADevice, SubscribersThatNeverAnswerDelayOthersOnlyByTheDeliveryTimeout)
{
    // More silent callbacks than delivery threads: each notification to
    // them waits out the short time-out, and the live subscriber still gets
    // its event long before the default time-out could pass.
    TransportFactory::unregisterFactory();
    TransportFactory::registerFactory(Kivo::Timespan(0, 200000), false, Kivo::Timespan(8, 0));
    std::vector<std::unique_ptr<Kivo::Net::ServerSocket>> silent;
    for (int i = 0; i < 6; ++i)
    {
        silent.emplace_back(new Kivo::Net::ServerSocket(Kivo::Net::SocketAddress("127.0.0.1", 0)));
        ASSERT_EQ(HTTPResponse::HTTP_OK,
                  send("SUBSCRIBE", objectPath,
                       {{"CALLBACK", "<http://" + silent.back()->address().toString() + "/cb>"},
                        {"NT", "upnp:event"}})
                      .getStatus());
    }
    std::atomic<int> received{0};
    LoopbackServer live;
    live.start(
        [&](Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response)
        {
            Kivo::NullOutputStream discard;
            Kivo::StreamCopier::copyStream(request.stream(), discard);
            ++received;
            response.send();
        });
    ASSERT_EQ(HTTPResponse::HTTP_OK,
              send("SUBSCRIBE", objectPath,
                   {{"CALLBACK", "<http://" + live.endPoint() + "/cb>"}, {"NT", "upnp:event"}})
                  .getStatus());
    pDispatcher->countChanged(1);
    pDispatcher->countChanged(2);
    EXPECT_TRUE(Kivo::Test::waitUntil([&] { return received == 2; }, std::chrono::seconds(4)));
}

TEST_F(GENADevice, SubscribersThatCannotBeReachedAreGivenUpAndFreeTheirPlace)
{
    // Callbacks nobody listens on fill every place; their initial events
    // fail, are tried once more, and the subscribers are dropped.
    TransportFactory::unregisterFactory();
    TransportFactory::registerFactory(Kivo::Timespan(1, 0), false, Kivo::Timespan(8, 0),
                                      Kivo::Timespan(0, 100000));
    FixedStateProvider provider({{"Count", "0"}, {"Name", "n"}});
    pListener->registerStateProvider(objectURI, &provider);
    pListener->setMaxEventSubscriptions(3);
    const Headers dead{{"CALLBACK", CALLBACK_OK}, {"NT", "upnp:event"}};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(HTTPResponse::HTTP_OK, send("SUBSCRIBE", objectPath, dead).getStatus());
    ASSERT_TRUE(
        Kivo::Test::waitUntil([&] { return pDispatcher->liveSubscribers() == 0; }, std::chrono::seconds(5)));

    // A subscriber that answers gets a place and its events.
    AutoPtr<RecordingSubscriber> pSubscriber = new RecordingSubscriber(objectURI);
    pListener->subscribeToEvents(pSubscriber);
    EXPECT_TRUE(Kivo::Test::waitUntil([&] { return pSubscriber->received().size() == 2; }));
    pListener->unsubscribeFromEvents(pSubscriber);
    pListener->unregisterStateProvider(objectURI);
}

TEST_F(GENADevice, OneHostGetsNoMoreThanItsShareOfTheSubscriptions)
{
    pListener->setMaxEventSubscriptions(4);
    pListener->setMaxEventSubscriptionsPerHost(2);
    const Headers subscribe{{"CALLBACK", CALLBACK_OK}, {"NT", "upnp:event"}};
    const HTTPResponse first = send("SUBSCRIBE", objectPath, subscribe);
    ASSERT_EQ(HTTPResponse::HTTP_OK, first.getStatus());
    ASSERT_EQ(HTTPResponse::HTTP_OK, send("SUBSCRIBE", objectPath, subscribe).getStatus());
    // 127.0.0.1 has had its share; 127.0.0.2 still gets in.
    EXPECT_EQ(HTTPResponse::HTTP_SERVICE_UNAVAILABLE, send("SUBSCRIBE", objectPath, subscribe).getStatus());
    const std::string callback = "<http://127.0.0.2:9/cb>";
    EXPECT_EQ(HTTPResponse::HTTP_OK, subscribeFrom("127.0.0.2", server, objectPath, callback));
    EXPECT_EQ(HTTPResponse::HTTP_OK, subscribeFrom("127.0.0.2", server, objectPath, callback));
    EXPECT_EQ(HTTPResponse::HTTP_SERVICE_UNAVAILABLE,
              subscribeFrom("127.0.0.2", server, objectPath, callback));
    EXPECT_EQ(4u, pDispatcher->subscriberCount());
    // Renewals are not counted against the share; a cancelled subscription
    // frees its place in it.
    expectRenewedCancelledAndReplaced(first, subscribe);

    // Without a bound one host may take every place.
    pListener->setMaxEventSubscriptionsPerHost(0);
    pListener->setMaxEventSubscriptions(5);
    EXPECT_EQ(HTTPResponse::HTTP_OK, send("SUBSCRIBE", objectPath, subscribe).getStatus());
}

TEST_F(GENADevice, ANewSubscriberTakesThePlaceOfOneThatCannotBeReachedWhenNoneIsFree)
{
    // Failed notifications wait long before they are tried again, so the
    // unreachable subscriber is not given up during the test.
    TransportFactory::unregisterFactory();
    TransportFactory::registerFactory(Kivo::Timespan(1, 0), false, Kivo::Timespan(8, 0),
                                      Kivo::Timespan(60, 0));
    pListener->setMaxEventSubscriptions(2);
    const Headers subscribe{{"CALLBACK", CALLBACK_OK}, {"NT", "upnp:event"}};
    // Without a state provider nothing is sent, so nothing fails.
    const HTTPResponse quiet = send("SUBSCRIBE", objectPath, subscribe);
    ASSERT_EQ(HTTPResponse::HTTP_OK, quiet.getStatus());
    FixedStateProvider provider({{"Count", "0"}, {"Name", "n"}});
    pListener->registerStateProvider(objectURI, &provider);
    const HTTPResponse unreachable = send("SUBSCRIBE", objectPath, subscribe);
    ASSERT_EQ(HTTPResponse::HTTP_OK, unreachable.getStatus());

    // Once its initial event has failed, a new subscriber takes its place.
    EXPECT_TRUE(Kivo::Test::waitUntil(
        [&] { return send("SUBSCRIBE", objectPath, subscribe).getStatus() == HTTPResponse::HTTP_OK; },
        std::chrono::seconds(5)));
    EXPECT_EQ(2u, pDispatcher->subscriberCount());
    EXPECT_EQ(HTTPResponse::HTTP_PRECONDITION_FAILED,
              send("SUBSCRIBE", objectPath, {{"SID", unreachable.get("SID")}}).getStatus());
    EXPECT_EQ(HTTPResponse::HTTP_OK, send("SUBSCRIBE", objectPath, {{"SID", quiet.get("SID")}}).getStatus());
    pListener->unregisterStateProvider(objectURI);
}

namespace
{

// A callback whose host is gone: its listening socket's queue is full, so a
// connection attempt is never answered.
class DeadCallback
{
public:
    DeadCallback() : _socket(Kivo::Net::SocketAddress("127.0.0.1", 0), 0)
    {
        _filler.connect(_socket.address(), Kivo::Timespan(1, 0));
    }

    std::string url() const { return "<http://" + _socket.address().toString() + "/cb>"; }

private:
    Kivo::Net::ServerSocket _socket;
    Kivo::Net::StreamSocket _filler;
};

// A callback that takes each NOTIFY and answers it a byte every 200 ms:
// from the first byte of its head, after a whole head announcing a body, or
// after 17,000 bytes of a head longer than any answer a device reads.
class TricklingCallback
{
public:
    enum Part
    {
        HEAD,
        BODY,
        OVERSIZED
    };

    explicit TricklingCallback(Part part)
        : _server("127.0.0.1",
                  [part](Kivo::Net::StreamSocket& connection, const std::atomic<bool>& stopping)
                  {
                      std::string answer;
                      std::size_t start = 0;
                      script(part, answer, start);
                      char buffer[4096];
                      connection.setReceiveTimeout(Kivo::Timespan(1, 0));
                      connection.receiveBytes(buffer, sizeof(buffer));
                      connection.sendBytes(answer.data(), static_cast<int>(start));
                      for (std::size_t i = start; i < answer.size() && !stopping; ++i)
                      {
                          connection.sendBytes(answer.data() + i, 1);
                          std::this_thread::sleep_for(std::chrono::milliseconds(200));
                      }
                  })
    {
    }

    std::string url() const { return "<" + _server.url("/cb") + ">"; }

private:
    // The answer for part, and how much of it goes at once.
    static void script(Part part, std::string& answer, std::size_t& start)
    {
        const std::string ok = "HTTP/1.1 200 OK\r\n";
        switch (part)
        {
        case HEAD:
            answer = ok + "X-Slow: " + std::string(1000, 'x');
            break;
        case BODY:
            answer = ok + "Content-Length: 1000\r\n\r\n";
            start = answer.size();
            answer += std::string(1000, 'x');
            break;
        case OVERSIZED:
            answer = ok + "X-Slow: " + std::string(20000, 'x');
            start = 17000;
            break;
        }
    }

    Kivo::Test::ScriptedServer _server;
};

// Records the SEQ of every notification and when it came.
class LiveCallback
{
public:
    using Clock = std::chrono::steady_clock;

    LiveCallback()
    {
        _server.start(
            [this](Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response)
            {
                Kivo::NullOutputStream discard;
                Kivo::StreamCopier::copyStream(request.stream(), discard);
                {
                    std::lock_guard<std::mutex> lock(_mutex);
                    _arrivals.emplace_back(std::stoul(request.get("SEQ", "0")), Clock::now());
                }
                response.send();
            });
    }

    std::string url() const { return "<http://" + _server.endPoint() + "/cb>"; }

    std::vector<std::pair<unsigned long, Clock::time_point>> arrivals()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _arrivals;
    }

private:
    std::mutex _mutex;
    std::vector<std::pair<unsigned long, Clock::time_point>> _arrivals;
    // Last, so that it stops, and no handler records a notification, before
    // what the handler records into is destroyed.
    LoopbackServer _server;
};

// Slow to tell its state, as a device reading it from hardware: new
// subscriptions handled at the same time overlap for that long.
class SlowStateProvider : public FixedStateProvider
{
public:
    SlowStateProvider() : FixedStateProvider({{"Count", "0"}, {"Name", "n"}}) {}
    std::vector<std::pair<std::string, std::string>> provideState() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return FixedStateProvider::provideState();
    }
};

} // namespace

TEST_F(GENADevice, DeadAndTricklingSubscribersCostOnlyTheirOwnQueues)
{
    TransportFactory::unregisterFactory();
    TransportFactory::registerFactory(Kivo::Timespan(2, 0), false, Kivo::Timespan(8, 0));
    FixedStateProvider provider({{"Count", "0"}, {"Name", "n"}});
    pListener->registerStateProvider(objectURI, &provider);
    std::vector<std::unique_ptr<DeadCallback>> dead;
    std::vector<std::unique_ptr<TricklingCallback>> trickling;
    std::vector<std::string> slow;
    for (int i = 0; i < 4; ++i)
    {
        dead.emplace_back(new DeadCallback);
        slow.push_back(dead.back()->url());
    }
    for (TricklingCallback::Part part :
         {TricklingCallback::HEAD, TricklingCallback::BODY, TricklingCallback::OVERSIZED})
    {
        trickling.emplace_back(new TricklingCallback(part));
        slow.push_back(trickling.back()->url());
    }
    // All at once, so that their first deliveries start together.
    std::vector<std::thread> subscribers;
    std::atomic<int> granted{0};
    for (const std::string& url : slow)
        subscribers.emplace_back(
            [&, url]
            {
                if (send("SUBSCRIBE", objectPath, {{"CALLBACK", url}, {"NT", "upnp:event"}}).getStatus() ==
                    HTTPResponse::HTTP_OK)
                    ++granted;
            });
    for (std::thread& subscriber : subscribers)
        subscriber.join();
    ASSERT_EQ(static_cast<int>(slow.size()), granted.load());
    LiveCallback live[2];
    for (LiveCallback& callback : live)
        ASSERT_EQ(
            HTTPResponse::HTTP_OK,
            send("SUBSCRIBE", objectPath, {{"CALLBACK", callback.url()}, {"NT", "upnp:event"}}).getStatus());

    // 20 events a second for 3 s; the live subscribers get each one at
    // once, all of them, in order.
    const int events = 60;
    std::vector<LiveCallback::Clock::time_point> fired(events + 1);
    for (int i = 1; i <= events; ++i)
    {
        fired[i] = LiveCallback::Clock::now();
        pDispatcher->countChanged(i);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (LiveCallback& callback : live)
    {
        EXPECT_TRUE(Kivo::Test::waitUntil([&] { return callback.arrivals().size() == events + 1u; },
                                          std::chrono::seconds(5)));
        const auto arrivals = callback.arrivals();
        for (std::size_t i = 0; i < arrivals.size(); ++i)
        {
            EXPECT_EQ(i, arrivals[i].first);
            if (i > 0 && i == arrivals[i].first)
            {
                EXPECT_LT(arrivals[i].second - fired[i], std::chrono::milliseconds(1500)) << "SEQ " << i;
            }
        }
    }
    pListener->unregisterStateProvider(objectURI);
}

TEST_F(GENADevice, ConcurrentSubscriptionsNeverPassTheCap)
{
    pListener->setMaxEventSubscriptions(3);
    SlowStateProvider provider;
    pListener->registerStateProvider(objectURI, &provider);
    LiveCallback callback;
    std::atomic<int> granted{0};
    std::vector<std::thread> subscribers;
    for (int i = 0; i < 8; ++i)
        subscribers.emplace_back(
            [&]
            {
                if (send("SUBSCRIBE", objectPath, {{"CALLBACK", callback.url()}, {"NT", "upnp:event"}})
                        .getStatus() == HTTPResponse::HTTP_OK)
                    ++granted;
            });
    for (std::thread& subscriber : subscribers)
        subscriber.join();
    EXPECT_EQ(3, granted.load());
    EXPECT_EQ(3u, pDispatcher->subscriberCount());
    pListener->unregisterStateProvider(objectURI);
}

namespace
{

// Keeps connections open and records the SEQ of every NOTIFY it reads;
// the one carrying dropSequence is read and then left unanswered, its
// connection closed.
class ForgetfulCallback
{
public:
    explicit ForgetfulCallback(unsigned long dropSequence)
        : _drop(dropSequence),
          _server("127.0.0.1", [this](Kivo::Net::StreamSocket& connection, const std::atomic<bool>& stopping)
                  { serve(connection, stopping); })
    {
    }

    std::string url() const { return "<" + _server.url("/cb") + ">"; }

    std::vector<unsigned long> sequences()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _sequences;
    }

private:
    void serve(Kivo::Net::StreamSocket& connection, const std::atomic<bool>& stopping)
    {
        connection.setReceiveTimeout(Kivo::Timespan(0, 100000));
        std::string input;
        while (!stopping)
        {
            const std::size_t headEnd = input.find("\r\n\r\n");
            const std::size_t lengthAt = input.find("Content-Length: ");
            if (headEnd != std::string::npos && lengthAt < headEnd)
            {
                const std::size_t end = headEnd + 4 + std::stoul(input.substr(lengthAt + 16));
                if (input.size() >= end)
                {
                    const unsigned long sequence = std::stoul(input.substr(input.find("SEQ: ") + 5));
                    input.erase(0, end);
                    {
                        std::lock_guard<std::mutex> lock(_mutex);
                        _sequences.push_back(sequence);
                    }
                    if (sequence == _drop)
                        break;
                    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
                    connection.sendBytes(ok.data(), static_cast<int>(ok.size()));
                    continue;
                }
            }
            char buffer[4096];
            try
            {
                const int received = connection.receiveBytes(buffer, sizeof(buffer));
                if (received <= 0)
                    break;
                input.append(buffer, static_cast<std::size_t>(received));
            }
            catch (const Kivo::TimeoutException&)
            {
            }
        }
        connection.close();
    }

    const unsigned long _drop;
    std::mutex _mutex;
    std::vector<unsigned long> _sequences;
    Kivo::Test::ScriptedServer _server;
};

} // namespace

TEST_F(GENADevice, ANotificationThatMayHaveArrivedIsNeverSentTwice)
{
    // Kept-alive connections: the second notification is written on the
    // connection the first one used, and the subscriber drops it unanswered.
    TransportFactory::unregisterFactory();
    TransportFactory::registerFactory(Kivo::Timespan(2, 0), true, Kivo::Timespan(8, 0),
                                      Kivo::Timespan(0, 100000));
    ForgetfulCallback callback(2);
    ASSERT_EQ(
        HTTPResponse::HTTP_OK,
        send("SUBSCRIBE", objectPath, {{"CALLBACK", callback.url()}, {"NT", "upnp:event"}}).getStatus());
    for (int i = 1; i <= 3; ++i)
    {
        pDispatcher->countChanged(i);
        ASSERT_TRUE(
            Kivo::Test::waitUntil([&] { return callback.sequences().size() >= static_cast<std::size_t>(i); },
                                  std::chrono::seconds(5)));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ((std::vector<unsigned long>{1, 2, 3}), callback.sequences());
}

TEST_F(GENADevice, AStepOfTheWallClockNeitherEndsNorProlongsASubscription)
{
    const long long hour = 3600LL * 1000000;
    const Headers subscribe{{"CALLBACK", CALLBACK_OK}, {"NT", "upnp:event"}, {"TIMEOUT", "Second-60"}};
    {
        // An hour ahead: a subscription renewed on time is still held.
        const HTTPResponse first = send("SUBSCRIBE", objectPath, subscribe);
        ASSERT_EQ(HTTPResponse::HTTP_OK, first.getStatus());
        Kivo::Test::WallClockStep stepped(hour);
        EXPECT_EQ(
            HTTPResponse::HTTP_OK,
            send("SUBSCRIBE", objectPath, {{"SID", first.get("SID")}, {"TIMEOUT", "Second-60"}}).getStatus());
        EXPECT_EQ(1u, pDispatcher->liveSubscribers());
        EXPECT_EQ(HTTPResponse::HTTP_OK,
                  send("UNSUBSCRIBE", objectPath, {{"SID", first.get("SID")}}).getStatus());
    }
    // An hour back: a subscription of one second still ends after a second.
    pListener->setMaxEventSubscriptionTimeout(1);
    ASSERT_EQ(HTTPResponse::HTTP_OK, send("SUBSCRIBE", objectPath, subscribe).getStatus());
    Kivo::Test::WallClockStep stepped(-hour);
    EXPECT_TRUE(
        Kivo::Test::waitUntil([&] { return pDispatcher->liveSubscribers() == 0; }, std::chrono::seconds(5)));
}
