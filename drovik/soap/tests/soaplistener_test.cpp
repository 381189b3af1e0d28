/*
 * Drives a SOAP listener over loopback HTTP and checks what goes over the wire as well as what a
 * proxy gets back. The fixture registers a transport factory, a listener on a free port, a
 * calculator class and one object with the process-wide ORB, and takes them down again so that the
 * next test starts afresh. Tests reach the object either through a proxy, which exercises client
 * and server together, or through hand-built HTTP requests, which show status, head fields and raw
 * body. Client and server share one process, so a test can read the object's call counter directly
 * to learn whether a request got as far as the service.
 */
#include "kivo/deflatingstream.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/methodhandler.h"
#include "kivo/drovik/orb.h"
#include "kivo/drovik/soap/deserializer.h"
#include "kivo/drovik/soap/listener.h"
#include "kivo/drovik/soap/serializer.h"
#include "kivo/drovik/soap/soaprequesthandler.h"
#include "kivo/drovik/soap/transport.h"
#include "kivo/drovik/soap/transportfactory.h"
#include "kivo/exception.h"
#include "kivo/inflatingstream.h"
#include "kivo/net/httpclientsession.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/net/httpserverparams.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socketaddress.h"
#include "kivo/streamcopier.h"
#include "kivo/testsupport/rawexchange.h"
#include "kivo/testsupport/temporarydirectory.h"

#include "../../tests/testservice.h"
#include "../../tests/thrownmessage.h"
#include "httpfixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace Kivo;
using namespace Kivo::Drovik;
using Kivo::Drovik::Test::Calculator;
using Kivo::Drovik::Test::CalculatorProxy;
using Kivo::Drovik::Test::CalculatorProxyFactory;
using Kivo::Drovik::Test::CalculatorRemoteObject;
using Kivo::Drovik::Test::CalculatorSkeleton;
using Kivo::Drovik::Test::thrownMessage;
using Kivo::Net::HTTPClientSession;
using Kivo::Net::HTTPRequest;
using Kivo::Net::HTTPResponse;
using SOAPListener = Kivo::Drovik::SOAP::Listener;
using SOAPTransport = Kivo::Drovik::SOAP::Transport;

namespace
{

// The same call, add(20, 22), in a SOAP 1.1 envelope here and a SOAP 1.2 envelope below. Only the
// envelope namespace differs, and a successful reply to either carries 42.
const std::string REQUEST11 =
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
    "<add><a>20</a><b>22</b></add></soap:Body></soap:Envelope>";
const std::string REQUEST12 =
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
    "<add><a>20</a><b>22</b></add></soap:Body></soap:Envelope>";

// A one-way method: reads its request and sends no reply.
class NotifyHandler : public MethodHandler
{
public:
    // Begin and end are read back to back because the message has no parameters. The transport is
    // left untouched, so whatever answer the client receives is produced outside this handler. The
    // counter is the only trace the call leaves.
    void invoke(ServerTransport&, Kivo::Drovik::Deserializer& deserializer,
                AutoPtr<RemoteObject> pRemoteObject) override
    {
        deserializer.deserializeMessageBegin("notify", SerializerBase::MESSAGE_REQUEST);
        deserializer.deserializeMessageEnd("notify", SerializerBase::MESSAGE_REQUEST);
        // The cast is to a reference, so an object of another type raises std::bad_cast instead of
        // being counted.
        ++dynamic_cast<CalculatorRemoteObject&>(*pRemoteObject).calls;
    }
};

// A raw answer: head fields and the body as received (not inflated).
struct Answer
{
    HTTPResponse response;
    // Stays compressed when the reply was, so tests can check the gzip bytes themselves and must
    // inflate them before searching for text.
    std::string body;
};

// Base of the tests here. The listener keeps its default settings until a test changes them; since
// a new fixture is built for each test, such changes do not leak into the next one.
class SOAPListenerTest : public ::testing::Test
{
protected:
    SOAPListenerTest()
    {
        // Comes first in the set-up and is undone last in the destructor, so the SOAP transport is
        // available for as long as the listener and the class are registered.
        SOAP::TransportFactory::registerFactory();
        // Port 0 lets the system pick a free port, so tests do not collide with other programs.
        // The real number is read back from the bound socket, and the same socket is handed to the
        // listener, which leaves no gap in which another process could take the port.
        Kivo::Net::ServerSocket socket(Kivo::Net::SocketAddress("127.0.0.1", 0));
        port = socket.address().port();
        endPoint = "127.0.0.1:" + std::to_string(port);
        Kivo::Net::HTTPServerParams::Ptr pParams = new Kivo::Net::HTTPServerParams;
        // Ten seconds, as on the client side: a lost message makes a test fail instead of hanging.
        pParams->setTimeout(Timespan(10, 0));
        pListener = new SOAPListener(endPoint, wsdlDir.path(), socket, pParams);
        listenerId = orb().registerListener(pListener);
        AutoPtr<CalculatorSkeleton> pSkeleton = new CalculatorSkeleton;
        // Adds the one-way method to the stock skeleton, which lets the tests send a message that
        // has no reply.
        pSkeleton->addHandler("notify", new NotifyHandler);
        orb().registerClass(Calculator::TYPE_ID, new CalculatorProxyFactory, pSkeleton);
        pObject = new CalculatorRemoteObject("c1");
        // Needs both the listener and the class registered above. The returned URI carries the
        // port chosen at run time, so proxies connect with this value and not with a fixed string.
        uri = orb().registerObject(pObject, listenerId);
    }

    ~SOAPListenerTest() override
    {
        // The ORB is a singleton that outlives the fixture, so what the constructor registered
        // must be removed here, in reverse order: listener, class, factory.
        orb().unregisterListener(listenerId, true);
        orb().unregisterClass(Calculator::TYPE_ID, true);
        SOAP::TransportFactory::unregisterFactory();
    }

    static ORB& orb() { return ORB::instance(); }

    // Returns a new proxy for the fixture's object, connected with the given protocol name. The
    // connection is made before the timeout is set, because the transport is looked up through the
    // connected proxy.
    AutoPtr<CalculatorProxy> proxy(const std::string& protocol)
    {
        AutoPtr<CalculatorProxy> pProxy = new CalculatorProxy("c1");
        pProxy->drovik__connect(protocol, uri);
        transport(*pProxy).setTimeout(Timespan(10, 0));
        return pProxy;
    }

    static SOAPTransport& transport(CalculatorProxy& proxy)
    {
        // Gives access to SOAP-specific settings such as chunking, compression and MTOM. A proxy
        // connected over another kind of transport would raise std::bad_cast here.
        return dynamic_cast<SOAPTransport&>(proxy.drovik__transport());
    }

    // Sends one request by hand.
    Answer exchange(const std::string& method, const std::string& path, const std::string& body = "",
                    const std::string& version = "HTTP/1.1",
                    const std::vector<std::pair<std::string, std::string>>& fields = {})
    {
        // A new session for each call, so answers obtained this way do not depend on what an
        // earlier connection carried. Tests about kept connections therefore use a proxy or a
        // session of their own.
        HTTPClientSession session("127.0.0.1", port);
        session.setTimeout(Timespan(10, 0));
        HTTPRequest request(method, path, version);
        for (const auto& field : fields)
            request.set(field.first, field.second);
        // Runs after the caller's fields are set, so SOAP 1.1 is only the default and a caller can
        // pass the 1.2 type.
        if (!request.has("Content-Type"))
            request.setContentType(SOAPTransport::CONTENT_TYPE_SOAP11);
        // Set even for an empty body, where it announces 0, so the server knows that nothing
        // follows the head.
        request.setContentLength(std::streamsize(body.size()));
        session.sendRequest(request) << body;
        Answer answer;
        std::istream& in = session.receiveResponse(answer.response);
        StreamCopier::copyToString(in, answer.body);
        return answer;
    }

    Kivo::Test::TemporaryDirectory wsdlDir;
    unsigned short port = 0;
    std::string endPoint;
    AutoPtr<SOAPListener> pListener;
    std::string listenerId;
    AutoPtr<CalculatorRemoteObject> pObject;
    std::string uri;
};

} // namespace

TEST_F(SOAPListenerTest, URIs)
{
    EXPECT_EQ("http://" + endPoint + "/soap/Calculator/c1", uri);
    EXPECT_EQ("soap", pListener->protocol());
    // False even for a URI this very listener has issued.
    EXPECT_FALSE(pListener->handlesURI(uri));
    AutoPtr<SOAPListener> pSecure = new SOAPListener("example.com:443", SOAPListener::PROTOCOL_HTTPS);
    EXPECT_EQ("https://example.com:443/soap/T/O", pSecure->createURI("T", "O"));
    AutoPtr<SOAPListener> pPlain = new SOAPListener("example.com:80", SOAPListener::PROTOCOL_HTTP);
    EXPECT_EQ("http://example.com:80/soap/T/O", pPlain->createURI("T", "O"));
    // A listener that binds its own socket.
    AutoPtr<SOAPListener> pBound = new SOAPListener("127.0.0.1:0", "", new Kivo::Net::HTTPServerParams);
    // The URI is built from the endpoint text as given, so port 0 shows up unchanged. The start
    // and stop that follow check that a listener without a supplied socket can run and shut down
    // without throwing.
    EXPECT_EQ("http://127.0.0.1:0/soap/T/O", pBound->createURI("T", "O"));
    pBound->start();
    pBound->stop();
}

TEST_F(SOAPListenerTest, CallsOverEveryProtocolAndFraming)
{
    struct Setting
    {
        const char* protocol;
        bool clientChunked;
        bool clientCompression;
        bool serverChunked;
        bool serverMTOM;
        bool clientMTOM;
    };
    // Rows combine client chunking, client compression, server chunking and MTOM on either side,
    // under the three protocol names. MTOM appears on the server alone, on the client alone and on
    // both, because requests and replies are switched separately.
    const Setting settings[] = {
        {"soap", true, false, true, false, false},     {"soap-1.1", true, true, true, false, false},
        {"soap-1.2", true, true, true, false, false},  {"soap-1.2", false, false, true, false, false},
        {"soap", true, false, false, false, false},    {"soap-1.2", true, false, true, true, false},
        {"soap-1.1", false, false, false, true, true}, {"soap-1.2", true, true, true, false, true},
    };
    for (const Setting& s : settings)
    {
        // Names the failing row in the test output, for instance "soap-1.2 chunked gzip
        // server-chunked client-mtom" for the last one.
        SCOPED_TRACE(std::string(s.protocol) + (s.clientChunked ? " chunked" : "") +
                     (s.clientCompression ? " gzip" : "") + (s.serverChunked ? " server-chunked" : "") +
                     (s.serverMTOM ? " server-mtom" : "") + (s.clientMTOM ? " client-mtom" : ""));
        // The listener is already running and is shared by the rows, so both server switches are
        // set anew on each pass; otherwise a row would inherit the previous one's values. The
        // proxy is new per row.
        pListener->enableChunkedTransferEncoding(s.serverChunked);
        pListener->enableMTOM(s.serverMTOM);
        AutoPtr<CalculatorProxy> pProxy = proxy(s.protocol);
        transport(*pProxy).enableChunkedTransferEncoding(s.clientChunked);
        transport(*pProxy).enableCompression(s.clientCompression);
        transport(*pProxy).enableMTOM(s.clientMTOM);
        EXPECT_EQ(42, pProxy->add(20, 22));
        EXPECT_EQ(7, pProxy->divide(49, 7));
        // A fault from the service comes back with its text, in either version.
        EXPECT_EQ("Invalid argument: division by zero",
                  thrownMessage<RemoteException>([&] { pProxy->divide(1, 0); }));
    }
    // Eight rows with three calls each make 24. The division by zero counts too: it reaches the
    // object before it fails.
    EXPECT_EQ(8 * 3, pObject->calls.value());
}

TEST_F(SOAPListenerTest, KeptConnectionMixesMultipartAndPlainRequests)
{
    // The server reads each request of one connection afresh: nothing of a
    // multipart request, a fault or the other SOAP version stays behind.
    pListener->enableMTOM(true);
    for (const char* protocol : {"soap-1.1", "soap-1.2"})
    {
        SCOPED_TRACE(protocol);
        AutoPtr<CalculatorProxy> pProxy = proxy(protocol);
        transport(*pProxy).enableKeepAlive(true);
        // The two switches run with different periods so that they meet in the four possible
        // pairs: 0 and 4 are plain and chunked, 1 and 3 multipart and chunked, 2 plain with a
        // length, 5 multipart with a length. At 3 a fault is provoked as well, so rounds 4 and 5
        // show that the connection still works after it.
        for (int i = 0; i < 6; ++i)
        {
            transport(*pProxy).enableMTOM(i % 2 == 1);
            transport(*pProxy).enableChunkedTransferEncoding(i % 3 != 2);
            EXPECT_EQ(i + 2, pProxy->add(i, 2));
            if (i == 3)
            {
                EXPECT_EQ("Invalid argument: division by zero",
                          thrownMessage<RemoteException>([&] { pProxy->divide(1, 0); }));
            }
        }
    }
}

// Checks content type, framing and encoding of replies by hand, since a proxy would hide them. The
// reply follows the SOAP version of the request, in its content type as well as in its envelope
// namespace.
TEST_F(SOAPListenerTest, ReplyHeads)
{
    Answer a11 = exchange("POST", "/soap/Calculator/c1", REQUEST11);
    EXPECT_EQ(HTTPResponse::HTTP_OK, a11.response.getStatus());
    EXPECT_EQ(SOAPTransport::CONTENT_TYPE_SOAP11, a11.response.getContentType());
    EXPECT_TRUE(a11.response.getChunkedTransferEncoding());
    EXPECT_NE(std::string::npos, a11.body.find("<addReply><return>42</return></addReply>"));

    Answer a12 = exchange("POST", "/soap/Calculator/c1", REQUEST12, "HTTP/1.1",
                          {{"Content-Type", SOAPTransport::CONTENT_TYPE_SOAP12}});
    EXPECT_EQ(SOAPTransport::CONTENT_TYPE_SOAP12, a12.response.getContentType());
    EXPECT_NE(std::string::npos, a12.body.find("http://www.w3.org/2003/05/soap-envelope"));

    // Compressed only for clients that accept gzip (a reply of any length
    // here).
    pListener->setCompressionMinimumLength(0);
    // With the minimum at 0 even this small reply qualifies, so the Accept-Encoding field alone
    // decides. The body is inflated separately to show that it is real gzip data, and the next
    // request, which offers only "br", must come back unencoded.
    Answer gz = exchange("POST", "/soap/Calculator/c1", REQUEST11, "HTTP/1.1", {{"Accept-Encoding", "gzip"}});
    EXPECT_EQ("gzip", gz.response.get("Content-Encoding", ""));
    std::istringstream compressed(gz.body);
    InflatingInputStream inflater(compressed, InflatingStreamBuf::STREAM_GZIP);
    std::string inflated;
    StreamCopier::copyToString(inflater, inflated);
    EXPECT_NE(std::string::npos, inflated.find("<return>42</return>"));
    Answer identity =
        exchange("POST", "/soap/Calculator/c1", REQUEST11, "HTTP/1.1", {{"Accept-Encoding", "br"}});
    EXPECT_FALSE(identity.response.has("Content-Encoding"));

    // HTTP/1.0: a content length, never chunked, never compressed.
    Answer old =
        exchange("POST", "/soap/Calculator/c1", REQUEST11, "HTTP/1.0", {{"Accept-Encoding", "gzip"}});
    EXPECT_EQ(HTTPResponse::HTTP_OK, old.response.getStatus());
    EXPECT_FALSE(old.response.getChunkedTransferEncoding());
    EXPECT_FALSE(old.response.has("Content-Encoding"));
    // Without chunking the client depends on the announced length, so it must equal the number of
    // bytes received.
    EXPECT_EQ(std::streamsize(old.body.size()), old.response.getContentLength());
    EXPECT_NE(std::string::npos, old.body.find("<return>42</return>"));
}

TEST_F(SOAPListenerTest, KeptConnectionCompressesEachReplyAlone)
{
    // Compressed and plain requests and replies in turn on one connection,
    // so on one server thread: each compressed reply is one complete gzip
    // member holding that reply alone, whatever went before it.
    pListener->setCompressionMinimumLength(0);
    HTTPClientSession session("127.0.0.1", port);
    session.setTimeout(Timespan(10, 0));
    session.setKeepAlive(true);
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        // Replies are plain in rounds 1, 4 and 7, requests are compressed in odd rounds. The
        // periods 3 and 2 make the four pairings turn up within eight rounds, such as a compressed
        // request with a plain reply in round 1.
        const bool gzipReply = i % 3 != 1;
        const bool gzipRequest = i % 2 == 1;
        // A different result each round, so a reply left over from an earlier one would be
        // noticed: round 5 sends 5000 and 7 and expects 5007.
        const std::string sum = std::to_string(1000 * i + 7);
        const std::string envelope =
            "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><add><a>" +
            std::to_string(1000 * i) + "</a><b>7</b></add></soap:Body></soap:Envelope>";
        HTTPRequest request(HTTPRequest::HTTP_POST, "/soap/Calculator/c1", HTTPRequest::HTTP_1_1);
        request.setContentType(SOAPTransport::CONTENT_TYPE_SOAP11);
        // The compressed size is not known when the head is sent, so the request goes out in
        // chunks instead of with a length.
        request.setChunkedTransferEncoding(true);
        if (gzipReply)
            request.set("Accept-Encoding", "gzip");
        if (gzipRequest)
            request.set("Content-Encoding", "gzip");
        std::ostream& body = session.sendRequest(request);
        if (gzipRequest)
        {
            DeflatingOutputStream deflater(body, DeflatingStreamBuf::STREAM_GZIP, 1);
            deflater << envelope;
            // Writes out what is still buffered along with the gzip trailer. This has to happen
            // before the response is awaited, or the server would be left with an incomplete body.
            deflater.close();
        }
        else
        {
            body << envelope;
        }
        HTTPResponse response;
        std::string received;
        // Reading the reply to its end also clears the connection, so that the next round does not
        // find leftover bytes ahead of its own response head.
        StreamCopier::copyToString(session.receiveResponse(response), received);
        // An ASSERT, because after a failed round the later ones on this connection would tell
        // nothing useful.
        ASSERT_EQ(HTTPResponse::HTTP_OK, response.getStatus());
        EXPECT_EQ(gzipReply ? "gzip" : "", response.get("Content-Encoding", ""));
        std::string reply = received;
        if (gzipReply)
        {
            // Members that followed would be read as their concatenation.
            std::istringstream compressed(received);
            InflatingInputStream inflater(compressed, InflatingStreamBuf::STREAM_GZIP);
            reply.clear();
            StreamCopier::copyToString(inflater, reply);
            // Data that is cut short or damaged sets the bad bit, so this checks the stream itself
            // and not only the text it yields.
            EXPECT_FALSE(inflater.bad());
        }
        const std::size_t at = reply.find("<return>");
        // First and last occurrence being the same means there is at most one result. If there
        // were none, this and the next comparison would both hold with npos on each side, which is
        // why the third check is needed.
        EXPECT_EQ(at, reply.rfind("<return>"));
        EXPECT_EQ(reply.find("<return>" + sum + "</return>"), at);
        EXPECT_NE(std::string::npos, at);
    }
}

// A reply shorter than the minimum length leaves uncompressed, in one
// piece with its length; one that reaches it is compressed. Our client,
// which asks for gzip, takes either.
TEST_F(SOAPListenerTest, RepliesBelowTheMinimumLengthAreNotCompressed)
{
    const std::size_t minimum = pListener->getCompressionMinimumLength();
    // Pins the default, which the short reply below depends on to stay uncompressed although the
    // client accepts gzip.
    EXPECT_EQ(1024u, minimum);
    Answer shortReply =
        exchange("POST", "/soap/Calculator/c1", REQUEST11, "HTTP/1.1", {{"Accept-Encoding", "gzip"}});
    EXPECT_EQ(HTTPResponse::HTTP_OK, shortReply.response.getStatus());
    EXPECT_LT(shortReply.body.size(), minimum);
    EXPECT_FALSE(shortReply.response.has("Content-Encoding"));
    EXPECT_FALSE(shortReply.response.getChunkedTransferEncoding());
    EXPECT_EQ(std::streamsize(shortReply.body.size()), shortReply.response.getContentLength());
    EXPECT_NE(std::string::npos, shortReply.body.find("<return>42</return>"));

    // The same reply, with a minimum just at its length and one past it.
    pListener->setCompressionMinimumLength(shortReply.body.size());
    Answer atMinimum =
        exchange("POST", "/soap/Calculator/c1", REQUEST11, "HTTP/1.1", {{"Accept-Encoding", "gzip"}});
    EXPECT_EQ("gzip", atMinimum.response.get("Content-Encoding", ""));
    EXPECT_TRUE(atMinimum.response.getChunkedTransferEncoding());
    pListener->setCompressionMinimumLength(shortReply.body.size() + 1);
    Answer belowMinimum =
        exchange("POST", "/soap/Calculator/c1", REQUEST11, "HTTP/1.1", {{"Accept-Encoding", "gzip"}});
    EXPECT_EQ(shortReply.body, belowMinimum.body);

    // With 0 the proxy's replies qualify for compression; with the default its short sum stays
    // plain. The client must decode both forms without being told which to expect.
    for (std::size_t length : {std::size_t(0), minimum})
    {
        pListener->setCompressionMinimumLength(length);
        AutoPtr<CalculatorProxy> pProxy = proxy("soap-1.1");
        transport(*pProxy).enableCompression(true);
        EXPECT_EQ(5, pProxy->add(2, 3));
        EXPECT_EQ("Invalid argument: division by zero",
                  thrownMessage<RemoteException>([&] { pProxy->divide(1, 0); }));
    }
}

// The service writes no reply, yet an HTTP client still waits for a response. It gets status 200
// with length 0, in both HTTP versions, so it need not wait for the connection to close.
TEST_F(SOAPListenerTest, OneWayRequestsGetAnEmptyAnswer)
{
    const std::string notify = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                               "<soap:Body><notify/></soap:Body></soap:Envelope>";
    for (const char* version : {"HTTP/1.1", "HTTP/1.0"})
    {
        Answer answer = exchange("POST", "/soap/Calculator/c1", notify, version);
        EXPECT_EQ(HTTPResponse::HTTP_OK, answer.response.getStatus()) << version;
        EXPECT_EQ(0, answer.response.getContentLength()) << version;
        EXPECT_TRUE(answer.body.empty());
    }
    // One call per HTTP version: the empty answer does not mean that the message was dropped.
    EXPECT_EQ(2, pObject->calls.value());
}

TEST_F(SOAPListenerTest, FaultsAndRefusals)
{
    // Switched on so that the content type check below means something: the fault must be plain
    // SOAP 1.1 even while MTOM is enabled.
    pListener->enableMTOM(true);
    Answer unknown = exchange("POST", "/soap/Calculator/nobody", REQUEST11);
    EXPECT_EQ(HTTPResponse::HTTP_INTERNAL_SERVER_ERROR, unknown.response.getStatus());
    // Faults never go out as MTOM.
    EXPECT_EQ(SOAPTransport::CONTENT_TYPE_SOAP11, unknown.response.getContentType());
    EXPECT_NE(std::string::npos,
              unknown.body.find("<faultstring>Drovik Exception: Unknown service</faultstring>"));

    // "GZIP" is refused just like "deflate", so the encoding name is matched with regard to case.
    // The counter check after the loop shows that refused requests, and the one for an unknown
    // object, never reach this object.
    for (const char* encoding : {"deflate", "GZIP"})
    {
        Answer refused =
            exchange("POST", "/soap/Calculator/c1", REQUEST11, "HTTP/1.1", {{"Content-Encoding", encoding}});
        EXPECT_EQ(HTTPResponse::HTTP_UNSUPPORTED_MEDIA_TYPE, refused.response.getStatus());
        EXPECT_TRUE(refused.body.empty());
    }
    EXPECT_EQ(0, pObject->calls.value());

    // A request that is not XML is refused by the server, which goes on serving.
    Answer broken = exchange("POST", "/soap/Calculator/c1", "<soap:Envelope");
    EXPECT_NE(HTTPResponse::HTTP_OK, broken.response.getStatus());
    EXPECT_NE(std::string::npos,
              exchange("POST", "/soap/Calculator/c1", REQUEST11).body.find("<return>42</return>"));
}

TEST_F(SOAPListenerTest, OversizedRequestIsRefusedAsTooLargeAndEndsItsConnection)
{
    // A length above the limit announced, none of the body sent: the answer
    // cannot wait for the body, and the connection ends, read to its end here.
    const std::string answer = Kivo::Test::exchangeRaw(
        Kivo::Net::SocketAddress("127.0.0.1", port),
        "POST /soap/Calculator/c1 HTTP/1.1\r\nHost: d\r\nContent-Type: text/xml\r\nContent-Length: " +
            std::to_string(SOAP::Deserializer::DEFAULT_MAX_MESSAGE_SIZE + 1) + "\r\n\r\n");
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: the answer must begin with this status line.
    EXPECT_EQ(0u, answer.rfind("HTTP/1.1 413 Request Entity Too Large\r\n", 0)) << answer;
    EXPECT_NE(std::string::npos, answer.find("\r\nConnection: Close\r\n")) << answer;
    EXPECT_EQ(0, pObject->calls.value());
}

TEST_F(SOAPListenerTest, ListenerServedByTheApplicationsServer)
{
    // The application's server sends every request to a SOAP handler of a
    // listener without a server of its own.
    Kivo::Drovik::SOAP::Test::ScriptedHTTPServer appServer;
    const std::string appURI = appServer.uri("");
    AutoPtr<SOAPListener> pBare =
        new SOAPListener(appURI.substr(std::string("http://").size()), SOAPListener::PROTOCOL_HTTP);
    const std::string bareId = orb().registerListener(pBare);
    SOAPListener& bare = *pBare;
    // Builds a handler for each request and ties it to the bare listener, which supplies the
    // settings while the application's server does the network work.
    appServer.setHandle(
        [&bare](Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response)
        { Kivo::Drovik::SOAP::SOAPRequestHandler(bare).handleRequest(request, response); });
    AutoPtr<CalculatorRemoteObject> pOther = new CalculatorRemoteObject("c2");
    const std::string otherURI = orb().registerObject(pOther, bareId);
    EXPECT_EQ(appURI + "/soap/Calculator/c2", otherURI);

    // Connected by hand because the fixture's helper is bound to "c1" and its URI.
    AutoPtr<CalculatorProxy> pProxy = new CalculatorProxy("c2");
    pProxy->drovik__connect("soap", otherURI);
    EXPECT_EQ(5, pProxy->add(2, 3));
    EXPECT_EQ(1, pOther->calls.value());

    const unsigned short appPort = Kivo::URI(appURI).getPort();
    // Sends a request without a body or content type, and to the application's port, neither of
    // which the fixture's own helper can do.
    auto ask = [&](const std::string& method)
    {
        HTTPClientSession session("127.0.0.1", appPort);
        session.setTimeout(Timespan(10, 0));
        HTTPRequest request(method, "/soap/Calculator/c2", "HTTP/1.1");
        session.sendRequest(request);
        Answer answer;
        StreamCopier::copyToString(session.receiveResponse(answer.response), answer.body);
        return answer;
    };
    Answer head = ask("HEAD");
    EXPECT_EQ(HTTPResponse::HTTP_OK, head.response.getStatus());
    EXPECT_TRUE(head.body.empty());
    // Here GET goes straight to the SOAP handler and is refused with 405, whereas the listener's
    // own server answers GET with a WSDL document. HEAD is accepted, with an empty body.
    Answer get = ask("GET");
    EXPECT_EQ(HTTPResponse::HTTP_METHOD_NOT_ALLOWED, get.response.getStatus());
    EXPECT_EQ(0, get.response.getContentLength());
    // The fixture's destructor removes only its own listener, so this additional one must be
    // unregistered by the test.
    orb().unregisterListener(bareId, true);
}

TEST_F(SOAPListenerTest, WSDLDocuments)
{
    wsdlDir.writeFile("c1.wsdl", "<definitions/>");
    // The three paths lead to the same file: the extension and the query are dropped from the last
    // segment, leaving "c1", and ".wsdl" is appended.
    for (const char* path : {"/soap/Calculator/c1", "/soap/Calculator/c1.xsd", "/soap/Calculator/c1?wsdl"})
    {
        Answer answer = exchange("GET", path);
        EXPECT_EQ(HTTPResponse::HTTP_OK, answer.response.getStatus()) << path;
        EXPECT_EQ("text/xml", answer.response.getContentType());
        EXPECT_EQ("<definitions/>", answer.body);
    }
    // Other methods than POST reach the WSDL handler too.
    EXPECT_EQ("<definitions/>", exchange("PUT", "/soap/Calculator/c1").body);
    EXPECT_EQ(HTTPResponse::HTTP_NOT_FOUND, exchange("DELETE", "/soap/Calculator/c2").response.getStatus());

    // The segment decodes to <b>, which names no file. The name must appear in the HTML page as
    // &lt;b&gt;, so that text taken from the request is shown and not read as markup.
    Answer missing = exchange("GET", "/soap/Calculator/%3Cb%3E");
    EXPECT_EQ(HTTPResponse::HTTP_NOT_FOUND, missing.response.getStatus());
    EXPECT_EQ(
        "<html><head><title>WSDL Document Not Found</title></head><body><h1>WSDL Document Not Found</h1>"
        "<p>No such file: " +
            wsdlDir.path() + "/&lt;b&gt;.wsdl</p></body></html>",
        missing.body);
    // Only the last segment counts: nothing outside the directory is reached.
    wsdlDir.writeFile("secret.wsdl", "x");
    // The last segment is "secret", so this finds secret.wsdl in the served directory in spite of
    // the dots before it. In the request below the slashes are percent-encoded, and it ends in
    // 404.
    EXPECT_EQ(HTTPResponse::HTTP_OK, exchange("GET", "/a/../../secret").response.getStatus());
    EXPECT_EQ(HTTPResponse::HTTP_NOT_FOUND,
              exchange("GET", "/soap/..%2F..%2Fetc%2Fpasswd").response.getStatus());
}
