/*
 * Drives the GENA event transport against a loopback HTTP server and checks what goes over the
 * wire. Tests built on the fixture share one transport and one recording server, whose answer they
 * pick through a status field. A message goes through connect, the SID attribute, begin,
 * serialize, send and endRequest, in that order, and the recorded requests are then compared with
 * expected headers and bodies. The last test needs no server: it obtains a transport through the
 * factory manager instead.
 */
#include "genatestsupport.h"

#include "kivo/bugcheck.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/transportfactorymanager.h"
#include "kivo/exception.h"
#include "kivo/upnp/gena/transport.h"
#include "kivo/upnp/gena/transportfactory.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace Kivo::UPnP::GENA;
using namespace Kivo::UPnP::GENA::Test;
using Kivo::AutoPtr;
using Kivo::Drovik::SerializerBase;
using Kivo::Net::HTTPResponse;

namespace
{

class GENATransport : public ::testing::Test
{
protected:
    GENATransport() : pTransport(new Transport(Kivo::Timespan(10, 0), false, Kivo::Timespan(8, 0)))
    {
        // The status is loaded when a request arrives, not when recording starts, so a test can
        // change the answer between two messages.
        controlPoint.startRecording([this](const SeenRequest&, Kivo::Net::HTTPServerResponse& response)
                                    { response.setStatusAndReason(status.load()); });
    }

    // Sends one event by the one-way path, beginMessage to sendMessage. The transport must already
    // be connected and have its SID attribute set.
    void notify(Kivo::Int32 value)
    {
        Kivo::Drovik::Serializer& ser =
            pTransport->beginMessage("c1", "Counter", "Count", SerializerBase::MESSAGE_EVENT);
        ser.serializeMessageBegin("Count", SerializerBase::MESSAGE_EVENT);
        ser.serialize("value", value);
        ser.serializeMessageEnd("Count", SerializerBase::MESSAGE_EVENT);
        pTransport->sendMessage("c1", "Counter", "Count", SerializerBase::MESSAGE_EVENT);
        pTransport->endRequest();
    }

    // Declared before the server because the recording callback reads it through this: members are
    // destroyed in reverse order, so the status outlives the server.
    std::atomic<HTTPResponse::HTTPStatus> status{HTTPResponse::HTTP_OK};
    LoopbackServer controlPoint;
    AutoPtr<Transport> pTransport;
};

} // namespace

TEST_F(GENATransport, NotificationsCarryHeadersAndSequence)
{
    const std::string url = "http://" + controlPoint.endPoint() + "/cb?x=1";
    pTransport->connect(url);
    EXPECT_TRUE(pTransport->connected());
    EXPECT_EQ(url, pTransport->endPoint());
    pTransport->setAttribute("SID", "uuid:s");
    notify(7);
    status = HTTPResponse::HTTP_PRECONDITION_FAILED; // ignored by one-way sends
    notify(8);

    const std::vector<SeenRequest> seen = controlPoint.seen();
    // Fatal on a mismatch, since seen[0] and seen[1] are indexed below.
    ASSERT_EQ(2u, seen.size());
    for (std::size_t i = 0; i < seen.size(); ++i)
    {
        EXPECT_EQ("NOTIFY", seen[i].method);
        EXPECT_EQ("/cb?x=1", seen[i].uri);
        EXPECT_EQ("upnp:event", seen[i].header("NT"));
        EXPECT_EQ("upnp:propchange", seen[i].header("NTS"));
        EXPECT_EQ("uuid:s", seen[i].header("SID"));
        EXPECT_EQ("text/xml; charset=\"utf-8\"", seen[i].header("Content-Type"));
        EXPECT_EQ("chunked", seen[i].header("Transfer-Encoding"));
        // The sequence starts at 1 and goes up by one per notification: index 0 carries "1", index
        // 1 carries "2".
        EXPECT_EQ(std::to_string(i + 1), seen[i].header("SEQ"));
    }
    // The value stands in an element named after the message, "Count", not after the "value"
    // passed to serialize.
    EXPECT_NE(std::string::npos, seen[0].body.find("<Count>7</Count>"));
    EXPECT_NE(std::string::npos, seen[1].body.find("<Count>8</Count>"));

    pTransport->disconnect();
    EXPECT_FALSE(pTransport->connected());
    EXPECT_EQ("", pTransport->endPoint());
}

TEST_F(GENATransport, TwoWayRequestReportsHTTPErrors)
{
    pTransport->connect("http://" + controlPoint.endPoint() + "/cb");
    pTransport->setAttribute("SID", "uuid:s");
    status = HTTPResponse::HTTP_INTERNAL_SERVER_ERROR;
    // The two-way pair, beginRequest and sendRequest, looks at the response status, which notify's
    // path ignores.
    Kivo::Drovik::Serializer& ser =
        pTransport->beginRequest("c1", "Counter", "Count", SerializerBase::MESSAGE_EVENT);
    ser.serializeMessageBegin("Count", SerializerBase::MESSAGE_EVENT);
    ser.serialize("value", std::string("x"));
    ser.serializeMessageEnd("Count", SerializerBase::MESSAGE_EVENT);
    try
    {
        pTransport->sendRequest("c1", "Counter", "Count", SerializerBase::MESSAGE_EVENT);
        // Reached only if no exception came; it also leaves the test at once.
        FAIL();
    }
    catch (const Kivo::Drovik::TransportException& exc)
    {
        EXPECT_EQ("HTTP Error: Internal Server Error", exc.message());
    }
    // The request is ended even though sending threw.
    pTransport->endRequest();
}

TEST_F(GENATransport, MisuseAndUnsafeCallbacksAreRefused)
{
    // Not connected.
    EXPECT_THROW(pTransport->beginRequest("", "", "", SerializerBase::MESSAGE_EVENT),
                 Kivo::NullPointerException);
    // Notifications never leave by another scheme.
    for (const std::string url : {"https://127.0.0.1/cb", "file:///tmp/cb", "/cb", "http:///cb"})
    {
        // The four cases are two other schemes, a text without a scheme and an http URL without a
        // host.
        EXPECT_THROW(pTransport->connect(url), Kivo::InvalidArgumentException) << url;
        EXPECT_FALSE(pTransport->connected()) << url;
    }
    pTransport->connect("http://" + controlPoint.endPoint() + "/cb");
    // Connected now, but without a SID, so the failure differs from the unconnected one above.
    EXPECT_THROW(pTransport->beginRequest("", "", "", SerializerBase::MESSAGE_EVENT),
                 Kivo::NotFoundException);
    pTransport->setAttribute("SID", "uuid:s");
    // With the SID in place, the message type is the only thing left to refuse.
    EXPECT_THROW(pTransport->beginRequest("", "", "", SerializerBase::MESSAGE_REQUEST),
                 Kivo::BugcheckException);
    // Every refusal came before anything was sent.
    EXPECT_TRUE(controlPoint.seen().empty());
}

TEST(GENATransportFactory, RegistersUnderTheEventingProtocol)
{
    TransportFactory::registerFactory();
    // The transport is given back through release() rather than delete, hence the custom deleter.
    std::unique_ptr<Kivo::Drovik::Transport, void (*)(Kivo::Drovik::Transport*)> pTransport(
        Kivo::Drovik::TransportFactoryManager::instance().createTransport("upnp-eventing",
                                                                          "http://127.0.0.1:9/cb"),
        [](Kivo::Drovik::Transport* p) { p->release(); });
    EXPECT_NE(nullptr, dynamic_cast<Transport*>(pTransport.get()));
    // The factory hands out a transport already connected to the given end point; the test itself
    // makes no connect call.
    EXPECT_TRUE(pTransport->connected());
    // The manager is a shared instance, so the registration is undone here to keep it from
    // reaching other tests.
    TransportFactory::unregisterFactory();
    EXPECT_FALSE(Kivo::Drovik::TransportFactoryManager::instance().hasFactory("upnp-eventing"));
}
