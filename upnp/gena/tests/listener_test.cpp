/*
 * Drives the control point's side of event subscriptions: a Listener sends real HTTP requests to a
 * loopback server, and each test decides what that server answers. The tests call the listener,
 * then read the requests the device recorded, in order, together with what the listener still
 * knows under an SID. Subscribing and unsubscribing are finished when the call returns, so their
 * effects are checked at once. Renewals start from the shared timer on other threads, so the tests
 * wait for an event count or a lookup to change. The last group of checks needs no device and
 * covers the URIs under which state providers are found.
 */
#include "genatestsupport.h"

#include "kivo/delegate.h"
#include "kivo/exception.h"
#include "kivo/testsupport/waituntil.h"
#include "kivo/threadpool.h"
#include "kivo/upnp/gena/listener.h"
#include "kivo/util/timer.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace Kivo::UPnP::GENA;
using namespace Kivo::UPnP::GENA::Test;
using Kivo::AutoPtr;
using Kivo::Net::HTTPResponse;
using Kivo::Net::HTTPServerResponse;

namespace
{

// Counts the notifications of one listener event.
class EventCounter
{
public:
    void onEvent(const void*, const std::string& uri)
    {
        // Stored before the count rises: a test that has seen the new count may read the string,
        // which has no lock of its own, as long as no further event arrives.
        lastURI = uri;
        ++_count;
    }
    int count() const { return _count; }
    std::string lastURI;

private:
    std::atomic<int> _count{0};
};

// A control point's listener against a device the test scripts.
class GENAListener : public ::testing::Test
{
protected:
    // The end point serves only as text here, for the CALLBACK header: the fixture starts no
    // server on it.
    GENAListener() : pListener(new Listener("127.0.0.1:4711", timer)) {}

    ~GENAListener() override
    {
        // Renewal threads refer to the listener and the device.
        timer.cancel(true);
        // Joined after the cancel, since a timer still running could start further work behind the
        // join.
        Kivo::ThreadPool::defaultPool().joinAll();
    }

    // The listener sends its requests to this URI, so path comes back as the uri of the recorded
    // request.
    AutoPtr<RecordingSubscriber> subscriber(const std::string& path = "/event/c1")
    {
        return new RecordingSubscriber("http://" + device.endPoint() + path);
    }

    // Answers every SUBSCRIBE with the next SID from sids and timeoutHeader.
    void startDevice(std::vector<std::string> sids, const std::string& timeoutHeader)
    {
        // The strings are captured by value because the handler runs long after this call has
        // returned.
        device.startRecording(
            [this, sids, timeoutHeader](const SeenRequest& seen, HTTPServerResponse& response)
            {
                // A SUBSCRIBE without SID asks for a new subscription and one with SID renews an
                // old one. Other methods, such as UNSUBSCRIBE, fall through both branches and keep
                // the default answer.
                if (seen.method == "SUBSCRIBE" && seen.header("SID").empty())
                {
                    const std::size_t n = subscribes++;
                    // The last SID repeats once the list is used up: with two SIDs, requests 0, 1
                    // and 2 get entries 0, 1 and 1. The list must hold at least one SID.
                    response.set("SID", sids.at(std::min(n, sids.size() - 1)));
                    if (!timeoutHeader.empty())
                        response.set("TIMEOUT", timeoutHeader);
                }
                else if (seen.method == "SUBSCRIBE")
                    response.setStatusAndReason(renewalStatus.load());
            });
    }

    EventCounter renewed;
    EventCounter failed;
    EventCounter lost;
    Kivo::Util::Timer timer;
    LoopbackServer device;
    // Declared after timer, which its constructor takes: members are built in this order and
    // destroyed in reverse.
    AutoPtr<Listener> pListener;
    std::atomic<std::size_t> subscribes{0};
    // Read afresh for each renewal on a server thread, so a test can change the device's behaviour
    // while a subscription is running.
    std::atomic<HTTPResponse::HTTPStatus> renewalStatus{HTTPResponse::HTTP_OK};
};

} // namespace

TEST_F(GENAListener, SubscribeSendsTheRequestAndKeepsTheSID)
{
    startDevice({"uuid:one"}, "Second-300");
    AutoPtr<RecordingSubscriber> pSubscriber = subscriber("/event/c1?x=1");
    pListener->subscribeToEvents(pSubscriber);
    ASSERT_EQ(1u, device.seen().size());
    const SeenRequest request = device.seen()[0];
    EXPECT_EQ("SUBSCRIBE", request.method);
    EXPECT_EQ("/event/c1?x=1", request.uri);
    EXPECT_EQ("<http://127.0.0.1:4711/upnp-eventing>", request.header("CALLBACK"));
    // The duration requested when the test sets none.
    EXPECT_EQ("Second-1800", request.header("TIMEOUT"));
    EXPECT_EQ("upnp:event", request.header("NT"));
    // The lookup must give back the very object that was passed in, not an equal one.
    EXPECT_EQ(pSubscriber.get(), pListener->findSubscriber("uuid:one").get());
    EXPECT_TRUE(pListener->findSubscriber("uuid:other").isNull());

    pListener->unsubscribeFromEvents(pSubscriber);
    ASSERT_EQ(2u, device.seen().size());
    EXPECT_EQ("UNSUBSCRIBE", device.seen()[1].method);
    EXPECT_EQ("uuid:one", device.seen()[1].header("SID"));
    EXPECT_TRUE(pListener->findSubscriber("uuid:one").isNull());
}

TEST_F(GENAListener, InfiniteTimeoutIsRequestedAndNotRenewed)
{
    // The answer spells the word in a different case from the request. It has to be accepted,
    // since an invalid TIMEOUT would make subscribeToEvents throw.
    startDevice({"uuid:one"}, "second-INFINITE");
    // Zero stands for no end: the request then carries a word in place of a number of seconds.
    pListener->setEventSubscriptionTimeout(0);
    pListener->subscribeToEvents(subscriber());
    EXPECT_EQ("Second-infinite", device.seen().at(0).header("TIMEOUT"));
}

TEST_F(GENAListener, BadResponsesLeaveNoSubscription)
{
    struct Case
    {
        std::string timeoutHeader;
        bool missingSID;
        std::string message;
    };
    const std::vector<Case> cases{{"Minute-5", false, "Invalid TIMEOUT header in subscription response"},
                                  {"Second-abc", false, "Invalid TIMEOUT header in subscription response"},
                                  {"", true, "Missing SID header in subscription response"}};
    device.startRecording(
        [&](const SeenRequest&, HTTPServerResponse& response)
        {
            // The request count selects the case, so the loop below must cause exactly one request
            // per case to stay in step. A surplus request would run past the end, where at()
            // throws.
            const Case& c = cases.at(subscribes++);
            if (!c.missingSID)
                response.set("SID", "uuid:bad");
            if (!c.timeoutHeader.empty())
                response.set("TIMEOUT", c.timeoutHeader);
        });
    for (const Case& c : cases)
    {
        try
        {
            pListener->subscribeToEvents(subscriber());
            ADD_FAILURE() << c.message;
        }
        catch (const Kivo::IOException& exc)
        {
            EXPECT_EQ(c.message, exc.message());
        }
    }
    // The first two cases did deliver this SID, with a bad TIMEOUT beside it. The listener must
    // not have kept it.
    EXPECT_TRUE(pListener->findSubscriber("uuid:bad").isNull());
}

TEST_F(GENAListener, RefusedSubscriptionAndDuplicateSID)
{
    device.startRecording(
        [](const SeenRequest& seen, HTTPServerResponse& response)
        {
            if (seen.uri == "/refuse")
                response.setStatusAndReason(HTTPResponse::HTTP_NOT_FOUND);
            else
                response.set("SID", "uuid:same");
        });
    try
    {
        // An HTTP error status reaches the caller as an exception with the reason in its message
        // and the status as its code.
        pListener->subscribeToEvents(subscriber("/refuse"));
        FAIL();
    }
    catch (const Kivo::IOException& exc)
    {
        EXPECT_EQ("HTTP error: Not Found", exc.message());
        EXPECT_EQ(404, exc.code());
    }
    AutoPtr<RecordingSubscriber> pFirst = subscriber();
    pListener->subscribeToEvents(pFirst);
    // The device gives the second subscriber the SID of the first. The call fails, and the check
    // below shows that the first one keeps its entry.
    EXPECT_THROW(pListener->subscribeToEvents(subscriber()), Kivo::ExistsException);
    EXPECT_EQ(pFirst.get(), pListener->findSubscriber("uuid:same").get());
}

TEST_F(GENAListener, UnknownSubscriberSendsNothing)
{
    startDevice({"uuid:one"}, "");
    try
    {
        pListener->unsubscribeFromEvents(subscriber());
        FAIL();
    }
    catch (const Kivo::NotFoundException& exc)
    {
        EXPECT_EQ("Unknown subscriber", exc.message());
    }
    // The subscriber is looked up locally first, so the device never hears of the failed call.
    EXPECT_TRUE(device.seen().empty());
}

TEST_F(GENAListener, RenewalsReportSuccessAndFailure)
{
    // One second is granted so that the first renewal is due soon.
    startDevice({"uuid:one"}, "Second-1");
    // Attached before subscribing, so that the first renewal cannot pass uncounted.
    pListener->subscriptionRenewed +=
        Kivo::Delegate<EventCounter, const std::string>(&renewed, &EventCounter::onEvent);
    pListener->subscriptionRenewalFailed +=
        Kivo::Delegate<EventCounter, const std::string>(&failed, &EventCounter::onEvent);
    AutoPtr<RecordingSubscriber> pSubscriber = subscriber();
    pListener->subscribeToEvents(pSubscriber);
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return renewed.count() >= 1; }));
    // Request 0 was the subscription itself, so index 1 is the first renewal.
    const SeenRequest renewal = device.seen().at(1);
    EXPECT_EQ("uuid:one", renewal.header("SID"));
    // The renewal asks for the duration the device granted, one second, and not for the default of
    // the first request.
    EXPECT_EQ("Second-1", renewal.header("TIMEOUT"));
    EXPECT_EQ("", renewal.header("CALLBACK"));

    renewalStatus = HTTPResponse::HTTP_INTERNAL_SERVER_ERROR;
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return failed.count() >= 1; }));
    // This would throw for an unknown subscriber, so it also shows that a renewal answered with
    // status 500 does not end the subscription.
    pListener->unsubscribeFromEvents(pSubscriber);
}

TEST_F(GENAListener, RenewalsNeedNoThreadOfTheSharedPool)
{
    startDevice({"uuid:one"}, "Second-1");
    pListener->subscriptionRenewed +=
        Kivo::Delegate<EventCounter, const std::string>(&renewed, &EventCounter::onEvent);
    AutoPtr<RecordingSubscriber> pSubscriber = subscriber();
    pListener->subscribeToEvents(pSubscriber);
    // Taken after subscribing, so the renewal alone has to manage without the pool. As a local it
    // is gone before the fixture's destructor joins that pool.
    BusyDefaultPool busy;
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return renewed.count() >= 1; }));
    pListener->unsubscribeFromEvents(pSubscriber);
}

TEST_F(GENAListener, ForgottenSubscriptionIsRenewedBySubscribingAgain)
{
    // Status 412 tells the listener that the device no longer holds the SID. Unlike status 500 in
    // the renewal test, it leads to a new subscription.
    renewalStatus = HTTPResponse::HTTP_PRECONDITION_FAILED;
    startDevice({"uuid:one", "uuid:two"}, "Second-1");
    AutoPtr<RecordingSubscriber> pSubscriber = subscriber();
    pListener->subscribeToEvents(pSubscriber);
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return !pListener->findSubscriber("uuid:two").isNull(); }));
    EXPECT_TRUE(pListener->findSubscriber("uuid:one").isNull());
    // One snapshot for all checks, because renewals of the new subscription can add requests
    // meanwhile. The expected order is subscription, refused renewal, UNSUBSCRIBE for the old SID,
    // new subscription.
    const std::vector<SeenRequest> seen = device.seen();
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ("SUBSCRIBE", seen[1].method);
    EXPECT_EQ("UNSUBSCRIBE", seen[2].method);
    EXPECT_EQ("uuid:one", seen[2].header("SID"));
    EXPECT_EQ("SUBSCRIBE", seen[3].method);
    EXPECT_EQ("upnp:event", seen[3].header("NT"));
    pListener->unsubscribeFromEvents(pSubscriber);
}

TEST(GENAListenerURIs, ObjectURIsAndStateProviders)
{
    Kivo::Util::Timer timer;
    AutoPtr<Listener> pListener = new Listener("10.0.0.1:80", timer);
    EXPECT_EQ("upnp-eventing", pListener->protocol());
    EXPECT_FALSE(pListener->handlesURI("http://10.0.0.1:80/upnp-eventing/a/b"));
    const std::string uri = pListener->createURI("ContentDirectory1", "ContentDirectory.1");
    EXPECT_EQ("http://10.0.0.1:80/upnp-eventing/ContentDirectory1/ContentDirectory.1", uri);

    // Registered by plain pointer, so it must be unregistered before it goes out of scope.
    FixedStateProvider provider({});
    pListener->registerStateProvider(uri, &provider);
    // Host, port and query differ from the registered URI and are ignored: the path alone decides.
    EXPECT_EQ(&provider, pListener->findStateProvider("http://other:1/upnp-eventing/ContentDirectory1/"
                                                      "ContentDirectory.1?q=1"));
    // The path has to match in full; a leading part of it finds nothing.
    EXPECT_EQ(nullptr, pListener->findStateProvider("http://10.0.0.1:80/upnp-eventing/ContentDirectory1"));
    pListener->unregisterStateProvider(uri);
    // Unregistering a URI a second time must do no harm.
    pListener->unregisterStateProvider(uri);
    EXPECT_EQ(nullptr, pListener->findStateProvider(uri));
}

TEST_F(GENAListener, SubscriptionIsLostWhenSubscribingAgainFails)
{
    renewalStatus = HTTPResponse::HTTP_PRECONDITION_FAILED;
    // The first plain SUBSCRIBE is granted for one second, its renewal gets status 412, and the
    // attempt to subscribe afresh gets 503. That leaves the listener no way to go on.
    device.startRecording(
        [this](const SeenRequest& seen, HTTPServerResponse& response)
        {
            if (seen.method != "SUBSCRIBE")
                return;
            if (!seen.header("SID").empty())
                response.setStatusAndReason(HTTPResponse::HTTP_PRECONDITION_FAILED);
            else if (subscribes++ == 0)
            {
                response.set("SID", "uuid:one");
                response.set("TIMEOUT", "Second-1");
            }
            else
                response.setStatusAndReason(HTTPResponse::HTTP_SERVICE_UNAVAILABLE);
        });
    pListener->subscriptionLost +=
        Kivo::Delegate<EventCounter, const std::string>(&lost, &EventCounter::onEvent);
    AutoPtr<RecordingSubscriber> pSubscriber = subscriber();
    pListener->subscribeToEvents(pSubscriber);
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return lost.count() == 1; }));
    EXPECT_EQ(pSubscriber->uri(), lost.lastURI);
    EXPECT_TRUE(pListener->findSubscriber("uuid:one").isNull());
    // The listener has dropped the subscriber by itself, so there is nothing left to unsubscribe.
    EXPECT_THROW(pListener->unsubscribeFromEvents(pSubscriber), Kivo::NotFoundException);
}
