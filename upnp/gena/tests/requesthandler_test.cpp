#include "genatestsupport.h"

#include "kivo/drovik/orb.h"
#include "kivo/net/httpclientsession.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/nullstream.h"
#include "kivo/testsupport/waituntil.h"
#include "kivo/threadpool.h"
#include "kivo/upnp/gena/listener.h"
#include "kivo/upnp/gena/requesthandler.h"
#include "kivo/upnp/gena/transportfactory.h"
#include "kivo/util/timer.h"

#include <gtest/gtest.h>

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

    HTTPResponse send(const std::string& method, const std::string& path, const Headers& headers,
                      const std::string& body = std::string())
    {
        Kivo::URI uri("http://" + server.endPoint());
        Kivo::Net::HTTPClientSession session(uri.getHost(), uri.getPort());
        session.setTimeout(Kivo::Timespan(10, 0));
        Kivo::Net::HTTPRequest request(method, path, Kivo::Net::HTTPMessage::HTTP_1_1);
        for (const auto& header : headers)
            request.set(header.first, header.second);
        if (!body.empty())
            request.setContentLength(static_cast<std::streamsize>(body.size()));
        session.sendRequest(request) << body;
        HTTPResponse response;
        std::istream& answer = session.receiveResponse(response);
        Kivo::NullOutputStream discard;
        Kivo::StreamCopier::copyStream(answer, discard);
        return response;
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

} // namespace

TEST_F(GENADevice, SubscriberGetsInitialStateThenEventsUntilItUnsubscribes)
{
    FixedStateProvider provider({{"Count", "0"}, {"Name", "a&b"}});
    pListener->registerStateProvider(objectURI, &provider);
    AutoPtr<RecordingSubscriber> pSubscriber = new RecordingSubscriber(objectURI);
    pListener->subscribeToEvents(pSubscriber);

    // The initial event, last variable first; only then is it registered.
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return pDispatcher->subscriberCount() == 1; }));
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
        {{{"CALLBACK", CALLBACK_OK}, {"NT", "upnp:event"}}, HTTPResponse::HTTP_OK, "Second-1800"},
        {{{"CALLBACK", CALLBACK_OK + "<http://127.0.0.1:9/second>"},
          {"NT", "upnp:event"},
          {"TIMEOUT", "second-INFINITE"}},
         HTTPResponse::HTTP_OK,
         "Second-infinite"},
        {{{"SID", "uuid:a"}, {"TIMEOUT", "Second-60"}}, HTTPResponse::HTTP_OK, "Second-60"},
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
    ASSERT_EQ(3u, sids.size());
    EXPECT_NE(sids[0], sids[1]);
    EXPECT_EQ("uuid:a", sids[2]);
    // The two new subscribers, and the renewal of an SID the dispatcher did
    // not know, which it takes in without a callback URL.
    EXPECT_TRUE(Kivo::Test::waitUntil([&] { return pDispatcher->subscriberCount() == 3; }));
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
