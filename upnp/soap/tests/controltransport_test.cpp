/*
 * Drives SOAP control calls over real HTTP on the loopback address and checks what both the
 * control point and the server make of them. The fixture registers a switch object, a listener and
 * a transport factory with the ORB, then starts an HTTP server whose Factory picks a handler by
 * request path. Calls made through a proxy travel from its transport to that server, where the
 * real RequestHandler reaches the object, or a CannedHandler answers with prepared bytes for the
 * failure cases. Tests that need exact headers or framing skip the proxy and use a plain HTTP
 * session or raw socket text. Server threads and the test thread meet in Seen, so its fields are
 * read under its mutex.
 */
#include "switchpower.h"

#include "kivo/channel.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/orb.h"
#include "kivo/drovik/transportfactorymanager.h"
#include "kivo/logger.h"
#include "kivo/message.h"
#include "kivo/mutex.h"
#include "kivo/net/httpclientsession.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httprequesthandlerfactory.h"
#include "kivo/net/httpresponse.h"
#include "kivo/net/httpserver.h"
#include "kivo/net/httpserverparams.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/net/serversocket.h"
#include "kivo/numberformatter.h"
#include "kivo/streamcopier.h"
#include "kivo/threadpool.h"
#include "kivo/upnp/soap/deserializer.h"
#include "kivo/upnp/soap/listener.h"
#include "kivo/upnp/soap/requesthandler.h"
#include "kivo/upnp/soap/serializer.h"
#include "kivo/upnp/soap/transport.h"
#include "kivo/upnp/soap/transportfactory.h"
#include "kivo/upnp/upnpexception.h"

#include "kivo/testsupport/expectthrows.h"
#include "kivo/testsupport/rawexchange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <vector>

using namespace Kivo;
using namespace Kivo::Net;
using namespace Kivo::UPnP::SOAP::Test;
using Kivo::Drovik::ORB;
using Kivo::Test::expectThrows;
using Kivo::UPnP::UPnPException;
namespace Control = Kivo::UPnP::SOAP;

namespace
{

// Set on the proxies and on the sessions of exchange(), so a server that never answers ends a test
// with a timeout instead of hanging it.
const Timespan WAIT(10, 0);

// What the server saw of the last control request.
struct Seen
{
    // Guards the fields below: the factory writes them on a server thread while the test reads
    // them on its own.
    FastMutex mutex;
    std::string soapAction;
    // Stays -1 until a control request is recorded, so an untouched value cannot pass for an empty
    // body.
    std::streamsize contentLength = -1;
    bool chunked = false;
    int requests = 0;
};

// Answers with a fixed status, content type and body.
class CannedHandler : public HTTPRequestHandler
{
public:
    // cutShort: the body announces more than it sends, and the connection
    // ends after it.
    CannedHandler(HTTPResponse::HTTPStatus status, const std::string& contentType, const std::string& body,
                  bool cutShort = false)
        : _status(status), _contentType(contentType), _body(body), _cutShort(cutShort)
    {
    }

    // Answers in one of two ways: whole, with a length that matches the body, or cut short, with a
    // length the body never reaches.
    void handleRequest(HTTPServerRequest& request, HTTPServerResponse& response) override
    {
        // The request body is read to its end before the answer, so no unread bytes of it are left
        // on the connection.
        std::string ignored;
        StreamCopier::copyToString(request.stream(), ignored);
        response.setStatusAndReason(_status);
        response.setContentType(_contentType);
        if (!_cutShort)
        {
            response.sendBuffer(_body.data(), _body.size());
            return;
        }
        // Promises 100 bytes that never follow. The 17 bytes of "<html>gone</html>" are announced
        // as 117, so a client that trusts the header still waits for more when the connection
        // ends.
        response.setContentLength(static_cast<std::streamsize>(_body.size() + 100));
        // The flush has to come before the throw, so that the partial body leaves the stream and
        // the client sees a truncated reply, not an absent one.
        response.send() << _body << std::flush;
        throw IOException("cut short");
    }

private:
    HTTPResponse::HTTPStatus _status;
    std::string _contentType;
    std::string _body;
    bool _cutShort;
};

// Builds the fault with the real Serializer, so the client parses the format a device of this
// library sends. faultEnvelope(714) comes back at the proxy as a UPnPException "Busy" with code
// 714.
std::string faultEnvelope(int code)
{
    std::ostringstream out;
    Control::Serializer ser;
    ser.setup(out);
    UPnPException exc("Busy", code);
    ser.serializeFaultMessage("", exc);
    return out.str();
}

// Control requests go under /upnp-control/, canned answers under /canned/.
class Factory : public HTTPRequestHandlerFactory
{
public:
    // Keeps references, so the listener and the Seen record must outlive the server that owns this
    // factory.
    Factory(Control::Listener& listener, Seen& seen) : _listener(listener), _seen(seen) {}

    // Compares the whole request URI with the canned paths; whatever matches none of them goes to
    // the real RequestHandler, including paths that name no object. The headers are recorded
    // before the handler is returned, so a test that already has its reply finds them in place.
    HTTPRequestHandler* createRequestHandler(const HTTPServerRequest& request) override
    {
        const std::string& uri = request.getURI();
        if (uri == "/canned/404")
            return new CannedHandler(HTTPResponse::HTTP_NOT_FOUND, "text/html", "<p>gone</p>");
        if (uri == "/canned/500html")
            return new CannedHandler(HTTPResponse::HTTP_INTERNAL_SERVER_ERROR, "text/html", "<p>oops</p>");
        if (uri == "/canned/500fault")
            return new CannedHandler(HTTPResponse::HTTP_INTERNAL_SERVER_ERROR,
                                     Control::Transport::CONTENT_TYPE, faultEnvelope(714));
        if (uri == "/canned/500faultcut")
            return new CannedHandler(HTTPResponse::HTTP_INTERNAL_SERVER_ERROR,
                                     Control::Transport::CONTENT_TYPE, faultEnvelope(714), true);
        if (uri == "/canned/404cut")
            return new CannedHandler(HTTPResponse::HTTP_NOT_FOUND, "text/html", "<html>gone</html>", true);
        // exchange(false) returns the old value, so the first request here gets the oversized body
        // and later ones fall through to the real handler. The URI is tested first, so requests
        // for other paths leave the flag alone. It is atomic because requests may arrive on
        // different pool threads.
        if (uri == "/canned/hugeonce" && _hugeOnce.exchange(false))
            return new CannedHandler(
                HTTPResponse::HTTP_OK, Control::Transport::CONTENT_TYPE,
                std::string(Control::Deserializer::DEFAULT_MAX_ENVELOPE_SIZE + 100000, 'x'));
        {
            FastMutex::ScopedLock lock(_seen.mutex);
            _seen.soapAction = request.get("SOAPACTION", "");
            _seen.contentLength = request.getContentLength();
            _seen.chunked = request.getChunkedTransferEncoding();
            ++_seen.requests;
        }
        return new Control::RequestHandler(_listener);
    }

private:
    Control::Listener& _listener;
    Seen& _seen;
    // Belongs to the factory, and SetUp() makes a new factory, so each test starts with the
    // oversized answer still unspent.
    std::atomic<bool> _hugeOnce{true};
};

// Keeps the texts of the messages it receives, from any thread.
class RecordingChannel : public Channel
{
public:
    void log(const Message& msg) override
    {
        FastMutex::ScopedLock lock(_mutex);
        _texts.push_back(msg.getText());
    }

    // Returns a copy made under the lock, so the caller can walk through it while other threads go
    // on logging.
    std::vector<std::string> texts() const
    {
        FastMutex::ScopedLock lock(_mutex);
        return _texts;
    }

private:
    // Mutable so that the const texts() can lock it.
    mutable FastMutex _mutex;
    std::vector<std::string> _texts;
};

// Exposes the session for checks of its settings.
class InspectableTransport : public Control::Transport
{
public:
    explicit InspectableTransport(bool keepAlive) : Control::Transport(keepAlive) {}
    bool sessionKeepAlive() const { return requireSession().getKeepAlive(); }
};

// A device serving one switch power object on 127.0.0.1, and a control
// point's proxy for it.
class UPnPControl : public testing::Test
{
protected:
    // Port 0 lets the system pick a free port, so test runs side by side do not collide. The
    // number chosen is read back from the bound socket into endPoint, which SetUp() needs for the
    // listener.
    UPnPControl() : socket(SocketAddress("127.0.0.1", 0)), pool(1, 4), pParams(new HTTPServerParams)
    {
        pParams->setMaxThreads(4);
        pParams->setThreadIdleTime(Timespan(0, 100000));
        endPoint = "127.0.0.1:" + NumberFormatter::format(static_cast<unsigned>(socket.address().port()));
    }

    // The order matters: the object is registered under the id that registering the listener
    // returns, and the resulting uri is what the tests hand to proxy(). The server starts last, so
    // its first request finds the registrations complete.
    void SetUp() override
    {
        pListener = new Control::Listener(endPoint);
        ORB::instance().registerClass(SwitchPower::TYPE_ID, new SwitchPowerProxyFactory,
                                      new SwitchPowerSkeleton);
        listenerId = ORB::instance().registerListener(pListener);
        pObject = new SwitchPowerRemoteObject("SwitchPower.1");
        uri = ORB::instance().registerObject(pObject, listenerId);
        // The flag is the keep-alive setting of the transports this factory makes;
        // TransportSettings checks that one created by protocol name has it off.
        Control::TransportFactory::registerFactory(false);
        pServer.reset(new HTTPServer(new Factory(*pListener, seen), pool, socket, pParams));
        pServer->start();
    }

    // Stops the server and waits for the pool before anything is unregistered, because a handler
    // still running would use the listener and the ORB's entries. The ORB is shared by the whole
    // process, so what SetUp() registered must be removed before the next test registers it again.
    void TearDown() override
    {
        pServer->stopAll(true);
        pool.joinAll();
        Control::TransportFactory::unregisterFactory();
        ORB::instance().unregisterListener(listenerId, true);
        ORB::instance().unregisterClass(SwitchPower::TYPE_ID, true);
    }

    // Returns a proxy connected to target, which may also be a canned path that serves no object.
    // The timeout is set after connecting because setTimeout() throws IllegalStateException on a
    // transport without a connection.
    AutoPtr<SwitchPowerProxy> proxy(const std::string& target)
    {
        AutoPtr<SwitchPowerProxy> pProxy = new SwitchPowerProxy("SwitchPower.1");
        pProxy->drovik__connect(Control::Transport::PROTOCOL, target);
        transport(*pProxy).setTimeout(WAIT);
        return pProxy;
    }

    // Casts to a reference, so a transport of another type throws std::bad_cast here instead of
    // giving a null pointer to check.
    static Control::Transport& transport(SwitchPowerProxy& proxy)
    {
        return dynamic_cast<Control::Transport&>(proxy.drovik__transport());
    }

    // Sends one raw request and returns the response body.
    std::string exchange(HTTPRequest& request, const std::string& body, HTTPResponse& response)
    {
        // A new session for each call keeps one exchange from affecting the next. The caller must
        // already have set the framing, a content length or chunked encoding, since the body is
        // written as it stands.
        HTTPClientSession session("127.0.0.1", socket.address().port());
        session.setTimeout(WAIT);
        session.sendRequest(request) << body;
        std::string text;
        StreamCopier::copyToString(session.receiveResponse(response), text);
        return text;
    }

    // Declaration order matters here. The constructor builds the socket before it reads the port,
    // and pServer stands last so that it is destroyed first, while the pool, socket, listener and
    // Seen record it works with still exist.
    ServerSocket socket;
    ThreadPool pool;
    HTTPServerParams::Ptr pParams;
    std::string endPoint;
    AutoPtr<Control::Listener> pListener;
    std::string listenerId;
    AutoPtr<SwitchPowerRemoteObject> pObject;
    std::string uri;
    Seen seen;
    std::unique_ptr<HTTPServer> pServer;
};

} // namespace

TEST_F(UPnPControl, ControlURLOfAnObject)
{
    EXPECT_EQ("http://" + endPoint + "/upnp-control/SwitchPower/SwitchPower.1", uri);
    EXPECT_EQ("http://" + endPoint + "/upnp-control/SwitchPower/SwitchPower.1",
              pListener->createURI("SwitchPower", "SwitchPower.1"));
    EXPECT_EQ("upnp-control", pListener->protocol());
    EXPECT_FALSE(pListener->handlesURI(uri));
}

TEST_F(UPnPControl, ActionsRoundTripChunked)
{
    AutoPtr<SwitchPowerProxy> pProxy = proxy(uri);
    transport(*pProxy).setChunkedTransferEncoding(true);
    pProxy->setTarget(true);
    EXPECT_TRUE(pProxy->getStatus());
    pProxy->setTarget(false);
    EXPECT_FALSE(pProxy->getStatus());
    // Two setTarget and two getStatus calls, so both reads went to the object and neither was
    // answered from a value kept at the client.
    EXPECT_EQ(4, pObject->calls.value());
    FastMutex::ScopedLock lock(seen.mutex);
    // Each request overwrites the record, so this is the action of the last getStatus(). The
    // quotes are part of the header value.
    EXPECT_EQ("\"urn:schemas-upnp-org:service:SwitchPower:1#GetStatus\"", seen.soapAction);
    EXPECT_TRUE(seen.chunked);
}

TEST_F(UPnPControl, ActionsRoundTripWithContentLength)
{
    // The default: devices may ignore the arguments of a chunked request.
    AutoPtr<SwitchPowerProxy> pProxy = proxy(uri);
    EXPECT_FALSE(transport(*pProxy).getChunkedTransferEncoding());
    pProxy->setTarget(true);
    EXPECT_TRUE(pProxy->getStatus());

    // The same envelope, written here, gives the length the server saw.
    std::ostringstream envelope;
    // Repeats the last request the server saw. GetStatus takes no arguments, so begin and end make
    // the whole envelope, and the namespace is pushed before the message begins, where it is
    // needed.
    Control::Serializer ser;
    ser.setup(envelope);
    ser.pushProperty(Drovik::SerializerBase::PROP_NAMESPACE, SwitchPower::SERVICE_TYPE);
    ser.serializeMessageBegin("GetStatus", Drovik::SerializerBase::MESSAGE_REQUEST);
    ser.serializeMessageEnd("GetStatus", Drovik::SerializerBase::MESSAGE_REQUEST);
    FastMutex::ScopedLock lock(seen.mutex);
    EXPECT_FALSE(seen.chunked);
    EXPECT_EQ(static_cast<std::streamsize>(envelope.str().size()), seen.contentLength);
}

TEST_F(UPnPControl, OneWayMessageIsPostedAndItsResponseDropped)
{
    AutoPtr<SwitchPowerProxy> pProxy = proxy(uri);
    transport(*pProxy).setChunkedTransferEncoding(false);
    // A one-way call returns nothing to check, so the getStatus() after it stands in: it reads
    // true only if the message has taken effect, and it gets its own reply only if the earlier one
    // is out of the way. Both framings are tried, with opposite values.
    pProxy->setTargetOneWay(true);
    EXPECT_TRUE(pProxy->getStatus());
    transport(*pProxy).setChunkedTransferEncoding(true);
    pProxy->setTargetOneWay(false);
    EXPECT_FALSE(pProxy->getStatus());
}

TEST_F(UPnPControl, ServiceErrorsReachTheControlPoint)
{
    AutoPtr<SwitchPowerProxy> pProxy = proxy(uri);
    expectThrows<UPnPException>([&] { pProxy->fail(718); }, "Switch jammed", 718);
    // The transport is usable after a fault.
    pProxy->setTarget(true);
    EXPECT_TRUE(pProxy->getStatus());
}

TEST_F(UPnPControl, HTTPErrorsAndFaultsOfTheResponse)
{
    struct Case
    {
        std::string path;
        std::string reason;
    };
    // Both bodies are HTML, so there is no fault to read and the error is reported by the reason
    // phrase of the status.
    const Case errors[] = {{"/canned/404", "Not Found"}, {"/canned/500html", "Internal Server Error"}};
    for (const auto& c : errors)
    {
        AutoPtr<SwitchPowerProxy> pProxy = proxy("http://" + endPoint + c.path);
        expectThrows<Drovik::TransportException>([&] { pProxy->getStatus(); }, "HTTP Error: " + c.reason);
    }
    // The same status 500 as /canned/500html, but with the SOAP content type and a fault as body:
    // the service's error must reach the caller in place of the HTTP error.
    AutoPtr<SwitchPowerProxy> pProxy = proxy("http://" + endPoint + "/canned/500fault");
    expectThrows<UPnPException>([&] { pProxy->getStatus(); }, "Busy", 714);
}

TEST_F(UPnPControl, AResponseCutShortIsATransportFailure)
{
    // What came parses as a fault, but it is not all that was sent.
    for (const char* path : {"/canned/500faultcut", "/canned/404cut"})
    {
        SCOPED_TRACE(path);
        // /canned/500faultcut carries the same envelope that HTTPErrorsAndFaultsOfTheResponse
        // receives as "Busy" 714. Only the missing 100 bytes turn it into a transport failure.
        AutoPtr<SwitchPowerProxy> pProxy = proxy("http://" + endPoint + path);
        expectThrows<Drovik::TransportException>([&] { pProxy->getStatus(); }, "Reply not received whole");
    }
}

TEST_F(UPnPControl, OversizedResponseCostsOnlyItsConnection)
{
    AutoPtr<SwitchPowerProxy> pProxy = proxy("http://" + endPoint + "/canned/hugeonce");
    // With keep-alive on, the second call could reuse the connection, where the unread rest of the
    // oversized body would be taken for the next response. With it off, the test would not
    // exercise that.
    transport(*pProxy).setKeepAlive(true);
    EXPECT_TRUE(transport(*pProxy).getKeepAlive());
    expectThrows<Drovik::DeserializerException>([&] { pProxy->getStatus(); }, "Envelope too large");
    // The next exchange gets a clean connection: the path serves no object.
    expectThrows<UPnPException>([&] { pProxy->getStatus(); }, "No action by that name at this service", 401);
}

TEST_F(UPnPControl, UnknownObjectGetsFault401)
{
    // The body is well-formed XML but no SOAP envelope, and the answer is still fault 401 for the
    // unknown object, not a complaint about the body.
    HTTPRequest request(HTTPRequest::HTTP_POST, "/upnp-control/SwitchPower/NoSuchObject",
                        HTTPMessage::HTTP_1_1);
    request.setContentType(Control::Transport::CONTENT_TYPE);
    request.setChunkedTransferEncoding(true);
    HTTPResponse response;
    std::string body = exchange(request, "<whatever/>", response);
    EXPECT_EQ(HTTPResponse::HTTP_INTERNAL_SERVER_ERROR, response.getStatus());
    EXPECT_EQ("text/xml; charset=\"utf-8\"", response.getContentType());
    // An assertion that ends the test, so that the header is not fetched below when it is absent.
    // It must be present and empty.
    ASSERT_TRUE(response.has("EXT"));
    EXPECT_EQ("", response.get("EXT"));
    EXPECT_TRUE(response.getChunkedTransferEncoding());
    EXPECT_NE(std::string::npos, body.find("<errorCode>401</errorCode>"));
    EXPECT_NE(std::string::npos,
              body.find("<errorDescription>No action by that name at this service</errorDescription>"));
}

TEST_F(UPnPControl, ReplyFramingFollowsTheRequest)
{
    struct Case
    {
        std::string version;
        bool chunked;
        bool replyChunked;
    };
    // A chunked request gets a chunked reply and one with a length gets a length. HTTP/1.0 has no
    // chunked encoding, so its reply must carry a length.
    const Case cases[] = {{HTTPMessage::HTTP_1_1, true, true},
                          {HTTPMessage::HTTP_1_1, false, false},
                          {HTTPMessage::HTTP_1_0, false, false}};
    const std::string envelope =
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
        "<u:GetStatus xmlns:u=\"urn:schemas-upnp-org:service:SwitchPower:1\"/></s:Body></s:Envelope>";
    for (const auto& c : cases)
    {
        HTTPRequest request(HTTPRequest::HTTP_POST, "/upnp-control/SwitchPower/SwitchPower.1", c.version);
        request.setContentType(Control::Transport::CONTENT_TYPE);
        if (c.chunked)
            request.setChunkedTransferEncoding(true);
        else
            request.setContentLength(static_cast<std::streamsize>(envelope.size()));
        HTTPResponse response;
        std::string body = exchange(request, envelope, response);
        EXPECT_EQ(HTTPResponse::HTTP_OK, response.getStatus()) << c.version << c.chunked;
        EXPECT_EQ(c.replyChunked, response.getChunkedTransferEncoding()) << c.version << c.chunked;
        if (!c.replyChunked)
        {
            EXPECT_EQ(static_cast<std::streamsize>(body.size()), response.getContentLength());
        }
        // No test step has switched the object on, so each reply reports false, written as 0. This
        // also shows that the body was decoded whole under either framing.
        EXPECT_NE(std::string::npos, body.find("<ResultStatus>0</ResultStatus>")) << body;
    }
}

// GET is refused with 405 and an empty body, while HEAD is answered with 200. The call count at
// the end shows that neither reached the object.
TEST_F(UPnPControl, OtherMethods)
{
    HTTPRequest get(HTTPRequest::HTTP_GET, "/upnp-control/SwitchPower/SwitchPower.1", HTTPMessage::HTTP_1_1);
    HTTPResponse getResponse;
    EXPECT_EQ("", exchange(get, "", getResponse));
    EXPECT_EQ(HTTPResponse::HTTP_METHOD_NOT_ALLOWED, getResponse.getStatus());
    EXPECT_EQ(0, getResponse.getContentLength());

    HTTPRequest head(HTTPRequest::HTTP_HEAD, "/upnp-control/SwitchPower/SwitchPower.1",
                     HTTPMessage::HTTP_1_1);
    HTTPResponse headResponse;
    EXPECT_EQ("", exchange(head, "", headResponse));
    EXPECT_EQ(HTTPResponse::HTTP_OK, headResponse.getStatus());
    EXPECT_EQ(0, pObject->calls.value());
}

TEST_F(UPnPControl, OversizedRequestIsRefusedAsTooLargeAndEndsItsConnection)
{
    const std::string head = "POST /upnp-control/SwitchPower/SwitchPower.1 HTTP/1.1\r\nHost: d\r\n"
                             "Content-Type: text/xml\r\n";
    const std::size_t limit = Control::Deserializer::DEFAULT_MAX_ENVELOPE_SIZE;
    std::ostringstream chunkSize;
    // Chunk sizes are written in hexadecimal in HTTP, so a chunk of 32 bytes would be announced as
    // 20. The multiplication binds before the shift, so the doubled limit is what gets written.
    chunkSize << std::hex << 2 * limit;
    struct Case
    {
        const char* name;
        std::string request;
    };
    // Neither request is complete: the first stops after its headers, the second after the data of
    // its chunk, without the closing zero-size chunk. A server that waited for the end of the body
    // would never answer.
    const Case cases[] = {
        // 100 MiB announced, none of it sent: the answer cannot wait for the body.
        {"announced length", head + "Content-Length: 104857600\r\n\r\n"},
        // A chunk twice the limit, refused once the body passes the limit.
        {"chunked", head + "Transfer-Encoding: chunked\r\n\r\n" + chunkSize.str() + "\r\n" +
                        std::string(2 * limit, ' ')},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Read to the end of the connection, which the server closes.
        std::string answer;
        EXPECT_NO_THROW(answer = Kivo::Test::exchangeRaw(socket.address(), c.request));
        // rfind with position 0 can match only at the start of the answer, so it gives 0 for the
        // right status line and npos otherwise, without searching the rest.
        EXPECT_EQ(0u, answer.rfind("HTTP/1.1 413 Request Entity Too Large\r\n", 0)) << answer;
        // The line breaks on both sides make this match a whole header line, not part of another
        // one.
        EXPECT_NE(std::string::npos, answer.find("\r\nConnection: Close\r\n")) << answer;
        EXPECT_NE(std::string::npos, answer.find("\r\nContent-Length: 0\r\n")) << answer;
    }
    EXPECT_EQ(0, pObject->calls.value());
}

TEST_F(UPnPControl, DebugLogNamesTheRequestAndItsAction)
{
    Logger& logger = Logger::get("UPnP.SOAP.RequestHandler");
    // Holds its own reference to the old channel, so it survives being replaced in the logger
    // until it is put back.
    AutoPtr<Channel> pOldChannel(logger.getChannel(), true);
    const int oldLevel = logger.getLevel();
    AutoPtr<RecordingChannel> pChannel = new RecordingChannel;
    logger.setChannel(pChannel.get());
    logger.setLevel(Message::PRIORITY_DEBUG);

    AutoPtr<SwitchPowerProxy> pProxy = proxy(uri);
    pProxy->setTarget(true);

    // The logger is shared by the process, so it is restored before the checks: a failing
    // ASSERT_EQ leaves the test at once and would otherwise leave the recording channel in place
    // for later tests.
    logger.setLevel(oldLevel);
    logger.setChannel(pOldChannel.get());
    const std::vector<std::string> texts = pChannel->texts();
    ASSERT_EQ(2u, texts.size());
    // Checks just the start of the text, because the client's port after the address differs from
    // run to run.
    EXPECT_EQ(0u, texts[0].find("POST /upnp-control/SwitchPower/SwitchPower.1 HTTP/1.1 from 127.0.0.1:"))
        << texts[0];
    EXPECT_EQ("SOAP Action: \"urn:schemas-upnp-org:service:SwitchPower:1#SetTarget\"", texts[1]);
}

TEST_F(UPnPControl, TransportSettings)
{
    // Before connect() there is no session to hold these settings, so the setters must throw
    // instead of dropping the value silently.
    AutoPtr<InspectableTransport> pTransport = new InspectableTransport(false);
    EXPECT_FALSE(pTransport->connected());
    expectThrows<IllegalStateException>([&] { pTransport->setKeepAlive(true); }, "Transport not connected");
    EXPECT_THROW(pTransport->setTimeout(WAIT), IllegalStateException);

    AutoPtr<Drovik::Transport> pMade =
        Drovik::TransportFactoryManager::instance().createTransport("upnp-control");
    // Ends the test on a wrong type, as the reference cast on the next line would throw.
    ASSERT_NE(nullptr, dynamic_cast<Control::Transport*>(pMade.get()));
    EXPECT_FALSE(dynamic_cast<Control::Transport&>(*pMade).getKeepAlive());

    AutoPtr<Control::TransportFactory> pFactory = new Control::TransportFactory(true);
    AutoPtr<Drovik::Transport> pFromFactory = pFactory->createTransport();
    EXPECT_TRUE(dynamic_cast<Control::Transport&>(*pFromFactory).getKeepAlive());

    AutoPtr<InspectableTransport> pKeepAlive = new InspectableTransport(true);
    pKeepAlive->connect(uri);
    EXPECT_TRUE(pKeepAlive->connected());
    EXPECT_EQ(uri, pKeepAlive->endPoint());
    // Asks the HTTP session itself, which shows that the constructor's flag was passed on at
    // connect() and not merely stored in the transport.
    EXPECT_TRUE(pKeepAlive->sessionKeepAlive());
    pKeepAlive->disconnect();
    EXPECT_FALSE(pKeepAlive->connected());
    EXPECT_EQ("", pKeepAlive->endPoint());
}
