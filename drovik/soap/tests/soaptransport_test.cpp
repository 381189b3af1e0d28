/*
 * Runs the SOAP transport against a scripted HTTP server and checks both sides of each call: what
 * the server received and what the client made of the answer. The fixture's script installs a
 * handler that records a request as a Seen and then answers; reply is the short form for a fixed
 * answer, connect makes a transport for the server, and add performs a whole call. Server threads
 * fill the list of requests, so it is reached under a mutex, through last or allSeen. A call runs
 * in a fixed order: begin, write, send, read, endRequest.
 */
#include "kivo/deflatingstream.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/soap/serializer.h"
#include "kivo/drovik/soap/transport.h"
#include "kivo/drovik/soap/transportfactory.h"
#include "kivo/drovik/transportfactorymanager.h"
#include "kivo/exception.h"
#include "kivo/inflatingstream.h"
#include "kivo/net/httpbasiccredentials.h"
#include "kivo/streamcopier.h"

#include "../../tests/thrownmessage.h"
#include "httpfixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

using namespace Kivo;
using namespace Kivo::Drovik;
using Kivo::Drovik::SOAP::Test::ScriptedHTTPServer;
using Kivo::Drovik::Test::thrownMessage;
using Kivo::Net::HTTPResponse;
using Kivo::Net::HTTPServerRequest;
using Kivo::Net::HTTPServerResponse;
using SOAPSerializer = Kivo::Drovik::SOAP::Serializer;
using SOAPTransport = Kivo::Drovik::SOAP::Transport;

namespace
{

// What the server saw of one request.
struct Seen
{
    std::string method;
    std::string uri;
    std::string version;
    // Keyed by the exact spelling of the name; if a field came twice, the later value would
    // replace the earlier.
    std::map<std::string, std::string> fields;
    // Held in plain form: a gzip body is inflated before it is stored.
    std::string body;
    bool chunked = false;
    // The client's address: one per connection.
    std::string client;

    bool has(const std::string& name) const { return fields.count(name) > 0; }
    // A missing field gives a marker instead of an empty string, so that an empty field and an
    // absent one stay distinct and a test can expect absence by comparing with the marker.
    std::string get(const std::string& name) const { return has(name) ? fields.at(name) : "<absent>"; }
};

const std::string FAULT_ENVELOPE =
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
    "<faultcode>soap:Server</faultcode><faultstring>boom</faultstring></soap:Fault></soap:Body></"
    "soap:Envelope>";
// Uses the prefix env where the other envelopes use soap, so reading it must go by namespace and
// not by prefix.
const std::string FAULT12_ENVELOPE =
    "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body><env:Fault>"
    "<env:Code><env:Value>env:Sender</env:Value></env:Code><env:Reason><env:Text xml:lang=\"en\">refused"
    "</env:Text></env:Reason></env:Fault></env:Body></env:Envelope>";
// The result 3 is fixed text. The server never adds anything, so a call returning 3 shows that the
// reply was read, not that a and b arrived.
const std::string REPLY_ENVELOPE =
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><addReply>"
    "<return>3</return></addReply></soap:Body></soap:Envelope>";

// Each test gets its own server, which answers with the good reply until the test scripts
// something else, and has the SOAP factory registered for its duration.
class SOAPTransportTest : public ::testing::Test
{
protected:
    SOAPTransportTest()
    {
        SOAP::TransportFactory::registerFactory();
        reply(200, "text/xml", REPLY_ENVELOPE);
    }

    ~SOAPTransportTest() override
    {
        // The transports are released first, while the factory is still registered and the server
        // is still running.
        transports.clear();
        SOAP::TransportFactory::unregisterFactory();
    }

    // Records each request, then answers through respond.
    void script(const std::function<void(const Seen&, HTTPServerResponse&)>& respond)
    {
        // The handler runs on a server thread after script has returned, so respond is captured by
        // value. A later call of script replaces it for the requests that follow.
        server.setHandle(
            [this, respond](HTTPServerRequest& request, HTTPServerResponse& response)
            {
                Seen s;
                s.method = request.getMethod();
                s.uri = request.getURI();
                s.version = request.getVersion();
                s.chunked = request.getChunkedTransferEncoding();
                s.client = request.clientAddress().toString();
                for (const auto& field : request)
                    s.fields[field.first] = field.second;
                if (request.get("Content-Encoding", "") == "gzip")
                {
                    InflatingInputStream inflater(request.stream(), InflatingStreamBuf::STREAM_GZIP);
                    StreamCopier::copyToString(inflater, s.body);
                }
                // For a plain request this reads the whole body. After a gzip body it adds only
                // what is still unread, so the inflated text stays.
                StreamCopier::copyToString(request.stream(), s.body);
                {
                    // The entry is stored before the answer goes out, so a client that has its
                    // reply finds its request in the list. The lock ends before respond, which
                    // therefore does not hold up readers of the list.
                    std::lock_guard<std::mutex> lock(mutex);
                    seen.push_back(s);
                }
                respond(s, response);
            });
    }

    void reply(int status, const std::string& contentType, const std::string& body)
    {
        // Status, type and text are copied into the handler, since the arguments are gone when it
        // runs.
        script(
            [=](const Seen&, HTTPServerResponse& response)
            {
                response.setStatusAndReason(HTTPResponse::HTTPStatus(status));
                response.setContentType(contentType);
                // The length has to be set before send, which is where the header goes out.
                response.setContentLength(std::streamsize(body.size()));
                response.send() << body;
            });
    }

    SOAPTransport& connect(SOAPSerializer::SOAPVersion version = SOAPSerializer::SOAP_1_1)
    {
        AutoPtr<SOAPTransport> pTransport = new SOAPTransport(version);
        pTransport->connect(server.uri("/soap/Calculator/c1?x=1"));
        // A timeout can be set only on a connected transport, so this follows connect.
        pTransport->setTimeout(Timespan(10, 0));
        // The list shares ownership, which keeps the returned reference valid until the fixture
        // ends.
        transports.push_back(pTransport);
        return *pTransport;
    }

    // One "add" call; returns the result.
    static Int32 add(SOAPTransport& transport)
    {
        // The serializer belongs to the transport and writes into the request that was just begun,
        // so the transport must outlive its use.
        Kivo::Drovik::Serializer& ser =
            transport.beginRequest("c1", "Calculator", "add", SerializerBase::MESSAGE_REQUEST);
        ser.serializeMessageBegin("add", SerializerBase::MESSAGE_REQUEST);
        ser.serialize("a", Int32(1));
        ser.serialize("b", Int32(2));
        ser.serializeMessageEnd("add", SerializerBase::MESSAGE_REQUEST);
        Int32 result = 0;
        try
        {
            Kivo::Drovik::Deserializer& des =
                transport.sendRequest("c1", "Calculator", "add", SerializerBase::MESSAGE_REQUEST);
            // The reply must be read before endRequest, which finishes the exchange the
            // deserializer reads from.
            des.deserializeMessageBegin("addReply", SerializerBase::MESSAGE_REPLY);
            des.deserialize("return", true, result);
            des.deserializeMessageEnd("addReply", SerializerBase::MESSAGE_REPLY);
        }
        catch (...)
        {
            // Ending the request on failure too leaves the transport ready for another call;
            // ReplyStatus relies on this when it goes on with the same transport after each error.
            transport.endRequest();
            throw;
        }
        transport.endRequest();
        return result;
    }

    Seen last()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // With nothing recorded this gives an empty entry, whose fields all read as absent, so a
        // test fails on its comparison instead of reading from an empty list.
        return seen.empty() ? Seen() : seen.back();
    }

    // The server's threads fill the list; its reply orders that for the
    // client, but not for the thread checker.
    std::vector<Seen> allSeen()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }

    // What the server's threads record outlives the server, which stops
    // them before it goes.
    std::mutex mutex;
    std::vector<Seen> seen;
    ScriptedHTTPServer server;
    // Declared after the server and so destroyed before it, should anything be left in the list.
    std::vector<AutoPtr<SOAPTransport>> transports;
};

} // namespace

// Also fixes the defaults: chunked encoding, no compression, no user agent and no authorization
// unless they are asked for.
TEST_F(SOAPTransportTest, SOAP11RequestHead)
{
    SOAPTransport& transport = connect();
    transport.setAttribute(SOAPTransport::PROP_ACTION, "urn:add");
    EXPECT_EQ(3, add(transport));
    const Seen s = last();
    EXPECT_EQ("POST", s.method);
    // The request line carries path and query just as they stood in the address given to connect.
    EXPECT_EQ("/soap/Calculator/c1?x=1", s.uri);
    EXPECT_EQ("HTTP/1.1", s.version);
    EXPECT_TRUE(s.chunked);
    EXPECT_EQ(SOAPTransport::CONTENT_TYPE_SOAP11, s.get("Content-Type"));
    // A compressed reply is accepted even though the request itself is not compressed.
    EXPECT_EQ("gzip", s.get("Accept-Encoding"));
    EXPECT_EQ("\"urn:add\"", s.get("SOAPAction"));
    EXPECT_FALSE(s.has("Content-Encoding"));
    EXPECT_FALSE(s.has("User-Agent"));
    EXPECT_FALSE(s.has("Authorization"));
    // The helper add pushes no namespace, so the elements have no prefix.
    EXPECT_NE(std::string::npos, s.body.find("<add><a>1</a><b>2</b></add>"));

    // Without an action the header holds two quotes; a user agent is sent.
    SOAPTransport& plain = connect();
    // A second transport, so the action set on the first cannot show here.
    plain.setUserAgent("tester/1");
    add(plain);
    EXPECT_EQ("\"\"", last().get("SOAPAction"));
    EXPECT_EQ("tester/1", last().get("User-Agent"));
}

// SOAP 1.2 names the action as a parameter of the content type, and the separate SOAPAction field
// must be gone.
TEST_F(SOAPTransportTest, SOAP12RequestHead)
{
    SOAPTransport& transport = connect(SOAPSerializer::SOAP_1_2);
    transport.setAttribute(SOAPTransport::PROP_ACTION, "urn:add");
    add(transport);
    EXPECT_EQ(SOAPTransport::CONTENT_TYPE_SOAP12 + "; action=\"urn:add\"", last().get("Content-Type"));
    EXPECT_FALSE(last().has("SOAPAction"));
    EXPECT_NE(std::string::npos, last().body.find("http://www.w3.org/2003/05/soap-envelope"));
    // An empty action takes the parameter away again, on a transport that has already sent one, so
    // the head has to follow the change.
    transport.setAttribute(SOAPTransport::PROP_ACTION, "");
    add(transport);
    EXPECT_EQ(SOAPTransport::CONTENT_TYPE_SOAP12, last().get("Content-Type"));
}

TEST_F(SOAPTransportTest, BodyFraming)
{
    SOAPTransport& transport = connect();
    transport.enableCompression(true);
    EXPECT_EQ(3, add(transport));
    EXPECT_EQ("gzip", last().get("Content-Encoding"));
    // The recorded body is inflated, so finding plain XML shows that the compressed stream was
    // complete.
    EXPECT_NE(std::string::npos, last().body.find("<add>"));

    // Compression needs chunked encoding; without it the length is sent.
    transport.enableChunkedTransferEncoding(false);
    EXPECT_EQ(3, add(transport));
    const Seen s = last();
    EXPECT_FALSE(s.chunked);
    // Compression is still switched on at this point but has no effect on a request with a known
    // length.
    EXPECT_FALSE(s.has("Content-Encoding"));
    EXPECT_EQ("gzip", s.get("Accept-Encoding"));
    // This body was not compressed, so its recorded size is the number of bytes that travelled.
    EXPECT_EQ(std::to_string(s.body.size()), s.get("Content-Length"));
}

TEST_F(SOAPTransportTest, CompressedRequestBrokenOffLeavesNothingBehind)
{
    // A compressed request given up before it was sent, then the session
    // dropped or the next call made: nothing of the first request is
    // written later into a stream that is gone or into the next request.
    for (bool reconnect : {false, true})
    {
        SCOPED_TRACE(reconnect);
        // Made here and not through connect, whose list would keep it alive: this way the
        // transport itself goes at the end of each pass, right after the disconnect when there is
        // no reconnect.
        AutoPtr<SOAPTransport> pTransport = new SOAPTransport;
        pTransport->connect(server.uri("/soap/Calculator/c1"));
        pTransport->setTimeout(Timespan(10, 0));
        pTransport->enableCompression(true);
        Kivo::Drovik::Serializer& ser =
            pTransport->beginRequest("c1", "Calculator", "add", SerializerBase::MESSAGE_REQUEST);
        ser.serializeMessageBegin("add", SerializerBase::MESSAGE_REQUEST);
        // The message stops after a, with its element still open, so compressed output may still
        // be waiting when the request is ended.
        ser.serialize("a", Int32(1));
        pTransport->endRequest();
        pTransport->disconnect();
        if (reconnect)
        {
            pTransport->connect(server.uri("/soap/Calculator/c1"));
            // The timeout is given again after the new connect, while compression is left as it
            // was set before.
            pTransport->setTimeout(Timespan(10, 0));
            EXPECT_EQ(3, add(*pTransport));
            // The request made whole: one envelope, inflated without error.
            bool found = false;
            for (const Seen& s : allSeen())
            {
                // Only a finished request has the value b, so this passes over anything the
                // broken-off one may have sent.
                if (s.body.find("<b>2</b>") == std::string::npos)
                    continue;
                found = true;
                // The first and the last occurrence are at the same place exactly when there is
                // one envelope; a leftover from the first request would add another.
                EXPECT_EQ(s.body.find("<add>"), s.body.rfind("<add>"));
            }
            // Without this the loop would also pass if the whole request had never arrived.
            EXPECT_TRUE(found);
        }
    }
}

TEST_F(SOAPTransportTest, RequestsOnOneTransportAreWrittenAsByANewSerializer)
{
    // A transport keeps its serializer's writer and its prepared request
    // head from one request to the next, sized or chunked: each body must still be what
    // a new serializer writes, also after a request given up half-way and
    // between namespaces and headers, and each head must follow the
    // transport's settings as they change.
    using Events = std::function<void(Kivo::Drovik::Serializer&)>;
    const auto request = SerializerBase::MESSAGE_REQUEST;
    // Captured by value and run twice per case: once into the transport's serializer and once into
    // a new one, whose text is the expected body.
    const Events plain = [=](Kivo::Drovik::Serializer& ser)
    {
        ser.pushProperty(SerializerBase::PROP_NAMESPACE, "urn:a");
        ser.serializeMessageBegin("add", request);
        ser.serialize("a", Int32(1));
        ser.serializeMessageEnd("add", request);
    };
    struct Case
    {
        const char* name;
        Events events;
        // False means that the request is begun and written but ended without being sent.
        bool sent;
        const char* action;
        const char* userAgent;
    };
    // The order matters. The request given up leaves a structure open and another namespace behind
    // just before one with a header block, and the last entry repeats the first after both. It
    // also keeps the action of its predecessor while dropping the user agent, so one field must
    // stay and the other must go.
    const Case cases[] = {
        {"plain", plain, true, "", ""},
        {"given up",
         [=](Kivo::Drovik::Serializer& ser)
         {
             ser.pushProperty(SerializerBase::PROP_NAMESPACE, "urn:b");
             ser.serializeMessageBegin("add", request);
             ser.serializeStructBegin("open");
             ser.serialize("a", Int32(2));
         },
         false, "urn:given-up", ""},
        {"header block, other namespaces",
         [=](Kivo::Drovik::Serializer& ser)
         {
             ser.pushProperty(SerializerBase::PROP_NAMESPACE, "urn:c");
             ser.pushProperty(SerializerBase::PROP_HEADER, "h");
             ser.serializeMessageBegin("m", request);
             ser.serialize("h", std::string("x"));
             ser.registerNamespace("urn:extra");
             ser.serialize("v", true);
             ser.serializeMessageEnd("m", request);
         },
         true, "urn:headers", "agent/2"},
        {"plain again", plain, true, "urn:headers", ""},
    };
    SOAPTransport& transport = connect();
    transport.enableKeepAlive(true);
    // Counts over both rounds: three requests arrive per round, so the server must have seen 3
    // after the first and 6 after the second.
    std::size_t sent = 0;
    for (const bool chunked : {false, true})
    {
        SCOPED_TRACE(chunked ? "chunked" : "sized");
        transport.enableChunkedTransferEncoding(chunked);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            transport.setAttribute(SOAPTransport::PROP_ACTION, c.action);
            transport.setUserAgent(c.userAgent);
            c.events(transport.beginRequest("c1", "Calculator", "m", request));
            if (c.sent)
                transport.sendRequest("c1", "Calculator", "m", request);
            // The reply is not read at all here, and the transport must still be usable for the
            // next case.
            transport.endRequest();
            if (!c.sent)
                continue;
            ++sent;
            // It takes the same events without any past, so whatever the kept serializer drags
            // along shows up as a difference.
            SOAPSerializer fresh(SOAPSerializer::SOAP_1_1, false);
            std::ostringstream expected;
            fresh.setup(expected);
            c.events(fresh);
            const Seen s = last();
            EXPECT_EQ(expected.str(), s.body);
            // A sized request announces the true length of its body, a chunked one has no length
            // field.
            EXPECT_EQ(chunked ? "<absent>" : std::to_string(s.body.size()), s.get("Content-Length"));
            EXPECT_EQ("\"" + std::string(c.action) + "\"", s.get("SOAPAction"));
            // An empty user agent means that the field is left out, whereas an empty action above
            // is still sent, as two quotes.
            EXPECT_EQ(*c.userAgent ? c.userAgent : "<absent>", s.get("User-Agent"));
            EXPECT_EQ(SOAPTransport::CONTENT_TYPE_SOAP11, s.get("Content-Type"));
            EXPECT_EQ(chunked, s.chunked);
            // Persistent connections are the default in HTTP/1.1, so keep-alive needs no field.
            EXPECT_EQ("<absent>", s.get("Connection"));
        }
        // The request that was given up must not have reached the server.
        EXPECT_EQ(sent, allSeen().size());
    }
    // Without keep-alive the next request asks the server to close.
    transport.enableKeepAlive(false);
    plain(transport.beginRequest("c1", "Calculator", "m", request));
    transport.sendRequest("c1", "Calculator", "m", request);
    transport.endRequest();
    EXPECT_EQ("Close", last().get("Connection"));
}

// With this setting the credentials go along with the first request, without waiting for the
// server to ask.
TEST_F(SOAPTransportTest, BasicAuthentication)
{
    SOAPTransport& transport = connect();
    transport.setAuthentication(SOAPTransport::AUTH_HTTP_BASIC);
    transport.setUsername("user");
    transport.setPassword("s3cret");
    add(transport);
    const std::string authorization = last().get("Authorization");
    // Has to hold before the next step cuts off these 6 characters; what remains is the encoded
    // pair, which the credentials class decodes.
    ASSERT_EQ(0u, authorization.find("Basic "));
    const Kivo::Net::HTTPBasicCredentials sent(authorization.substr(6));
    EXPECT_EQ("user", sent.getUsername());
    EXPECT_EQ("s3cret", sent.getPassword());
}

TEST_F(SOAPTransportTest, ChallengeIsAnsweredOnceWithoutChunking)
{
    script(
        [](const Seen& s, HTTPServerResponse& response)
        {
            // The first request, without credentials, is refused with an empty body; the repeated
            // one gets the normal reply.
            if (!s.has("Authorization"))
            {
                response.requireAuthentication("soap");
                response.setContentLength(0);
                response.send();
                return;
            }
            response.setContentType("text/xml");
            response.setContentLength(std::streamsize(REPLY_ENVELOPE.size()));
            response.send() << REPLY_ENVELOPE;
        });
    SOAPTransport& transport = connect();
    transport.setAuthentication(SOAPTransport::AUTH_HTTP_CHALLENGE);
    transport.setUsername("user");
    transport.setPassword("s3cret");
    transport.enableChunkedTransferEncoding(false);
    EXPECT_EQ(3, add(transport));
    const std::vector<Seen> requests = allSeen();
    // Exactly two: the refused request and its one repetition. A third would mean that the
    // challenge was answered again.
    ASSERT_EQ(2u, requests.size());
    EXPECT_FALSE(requests[0].has("Authorization"));
    EXPECT_EQ(0u, requests[1].get("Authorization").find("Basic "));
    // The repetition must carry the whole body once more, not just the new header field.
    EXPECT_EQ(requests[0].body, requests[1].body);

    // Chunked requests are not repeated, and the error names no secret.
    transport.enableChunkedTransferEncoding(true);
    script(
        [](const Seen&, HTTPServerResponse& response)
        {
            response.requireAuthentication("soap");
            response.setContentLength(0);
            response.send();
        });
    try
    {
        add(transport);
        // FAIL records the failure and returns from the test without throwing, so the catch below
        // does not swallow it.
        FAIL();
    }
    catch (const TransportException& exc)
    {
        EXPECT_EQ("Transport error: HTTP Error: Unauthorized", exc.displayText());
        EXPECT_EQ(std::string::npos, exc.displayText().find("s3cret"));
    }
    // Two from the first call and one from this one, so the chunked request was sent just once.
    EXPECT_EQ(3u, allSeen().size());
}

// Status and content type decide together: an error status with XML content is read as a fault and
// gives a RemoteException, while one with HTML becomes a TransportException that names the status.
// One transport goes through all the cases, so each error must leave it usable.
TEST_F(SOAPTransportTest, ReplyStatus)
{
    SOAPTransport& transport = connect();
    reply(404, "text/html", "<html>gone</html>");
    // Compares displayText, which puts the name of the exception class in front; thrownMessage,
    // used further down, gives the message alone.
    EXPECT_EQ("Transport error: HTTP Error: Not Found",
              [&]
              {
                  try
                  {
                      add(transport);
                  }
                  catch (const TransportException& exc)
                  {
                      return exc.displayText();
                  }
                  return std::string("no exception");
              }());
    reply(500, "text/html", "<html>oops</html>");
    EXPECT_THROW(add(transport), TransportException);
    // The parameter after the semicolon must not keep the type from being recognized as XML.
    reply(500, "text/xml; charset=utf-8", FAULT_ENVELOPE);
    EXPECT_EQ("boom", thrownMessage<RemoteException>([&] { add(transport); }));
    // SOAP 1.2 answers a Sender fault with 400.
    reply(400, "application/soap+xml; charset=utf-8", FAULT12_ENVELOPE);
    // The transport was made for SOAP 1.1 and reads the fault of the other version all the same.
    EXPECT_EQ("refused", thrownMessage<RemoteException>([&] { add(transport); }));
    reply(400, "text/html", "<html>bad</html>");
    EXPECT_EQ("HTTP Error: Bad Request", thrownMessage<TransportException>([&] { add(transport); }));
    // The connection stays usable.
    reply(200, "text/xml", REPLY_ENVELOPE);
    EXPECT_EQ(3, add(transport));
}

TEST_F(SOAPTransportTest, GzipReplyIsInflated)
{
    script(
        [](const Seen&, HTTPServerResponse& response)
        {
            std::ostringstream compressed;
            {
                // The deflater writes into the string stream and is closed and gone before the
                // text is taken, since the end of the gzip data is written only on close.
                DeflatingOutputStream deflater(compressed, DeflatingStreamBuf::STREAM_GZIP);
                deflater << REPLY_ENVELOPE;
                deflater.close();
            }
            response.setContentType("text/xml");
            response.set("Content-Encoding", "gzip");
            // The length counts the compressed bytes, which are what travels.
            response.setContentLength(std::streamsize(compressed.str().size()));
            response.send() << compressed.str();
        });
    // Compression was not enabled on this transport: that setting concerns requests, and a reply
    // is inflated because of its own header.
    EXPECT_EQ(3, add(connect()));
}

// beginMessage and sendMessage take the place of beginRequest and sendRequest. No reply is
// expected, so an error status, which makes a request throw, is passed over with either framing.
TEST_F(SOAPTransportTest, OneWayIgnoresTheStatus)
{
    reply(503, "text/plain", "busy");
    for (bool chunked : {true, false})
    {
        SOAPTransport& transport = connect();
        transport.enableChunkedTransferEncoding(chunked);
        Kivo::Drovik::Serializer& ser =
            transport.beginMessage("c1", "Calculator", "ping", SerializerBase::MESSAGE_REQUEST);
        ser.serializeMessageBegin("ping", SerializerBase::MESSAGE_REQUEST);
        ser.serializeMessageEnd("ping", SerializerBase::MESSAGE_REQUEST);
        EXPECT_NO_THROW(transport.sendMessage("c1", "Calculator", "ping", SerializerBase::MESSAGE_REQUEST));
        transport.endRequest();
    }
    EXPECT_EQ(2u, allSeen().size());
}

TEST_F(SOAPTransportTest, ConnectionStateAndFactories)
{
    AutoPtr<SOAPTransport> pTransport = new SOAPTransport;
    EXPECT_FALSE(pTransport->connected());
    // There is no session to configure yet, so the setting is refused instead of being remembered
    // for later.
    EXPECT_EQ("Transport not connected",
              thrownMessage<Kivo::IllegalStateException>([&] { pTransport->enableKeepAlive(true); }));
    EXPECT_THROW(pTransport->setTimeout(Timespan(1, 0)), Kivo::IllegalStateException);
    EXPECT_THROW(pTransport->sendRequest("", "", "m", SerializerBase::MESSAGE_REQUEST),
                 Kivo::NullPointerException);
    // The message type is rejected on its own account, even before a connection exists.
    EXPECT_THROW(pTransport->beginRequest("", "", "m", SerializerBase::MESSAGE_EVENT),
                 Kivo::BugcheckException);
    // Only the scheme is wrong here; after this failed attempt the same transport connects
    // normally.
    EXPECT_THROW(pTransport->connect("ftp://127.0.0.1/x"), Kivo::UnknownURISchemeException);
    pTransport->connect(server.uri("/soap/T/o"));
    EXPECT_TRUE(pTransport->connected());
    pTransport->enableKeepAlive(true);
    EXPECT_TRUE(pTransport->isKeepAliveEnabled());
    pTransport->disconnect();
    EXPECT_FALSE(pTransport->connected());
    // Disconnecting also forgets the address, not just the connection.
    EXPECT_TRUE(pTransport->endPoint().empty());

    for (const char* protocol : {"soap", "soap-1.1", "soap-1.2"})
    {
        // Ends the test if a name is unknown, before a transport is created for it.
        ASSERT_TRUE(TransportFactoryManager::instance().hasFactory(protocol));
        AutoPtr<Kivo::Drovik::Transport> pCreated =
            TransportFactoryManager::instance().createTransport(protocol);
        EXPECT_TRUE(dynamic_cast<SOAPTransport*>(pCreated.get()) != nullptr);
    }
}

TEST_F(SOAPTransportTest, AReplyCutShortIsATransportFailure)
{
    // The server announces more than it sends and ends the connection: what
    // came is not the reply, however well it parses.
    SOAPTransport& transport = connect();
    script(
        [](const Seen&, HTTPServerResponse& response)
        {
            response.setContentType("text/xml");
            // Announces 100 bytes more than will follow, so the client can tell that the reply is
            // incomplete although its XML is whole.
            response.setContentLength(std::streamsize(REPLY_ENVELOPE.size() + 100));
            std::ostream& body = response.send();
            body << REPLY_ENVELOPE;
            // Pushes the envelope out before the exception ends the handler, so that the client
            // really has a document it could parse.
            body.flush();
            throw Kivo::IOException("gone");
        });
    EXPECT_THROW(add(transport), TransportException);
}

TEST_F(SOAPTransportTest, KeepAliveIsSetThroughTheTransportsAttributes)
{
    // A proxy's user holds the transport as Drovik::Transport: the attribute
    // is how it asks for persistent connections, no cast needed.
    SOAPTransport& soapTransport = connect();
    Kivo::Drovik::Transport& transport = soapTransport;
    // The client's address includes its port, which is what differs from one connection to the
    // next. The first address is copied before the second call, after which last gives the newer
    // request.
    const auto clientsOfTwoCalls = [&]
    {
        add(soapTransport);
        const std::string first = last().client;
        add(soapTransport);
        return std::make_pair(first, last().client);
    };
    std::pair<std::string, std::string> clients = clientsOfTwoCalls();
    // Two addresses mean two connections, which is the behaviour when nothing has been set.
    EXPECT_NE(clients.first, clients.second);
    transport.setAttribute(SOAPTransport::PROP_KEEP_ALIVE, "true");
    clients = clientsOfTwoCalls();
    // The second call went over the connection of the first.
    EXPECT_EQ(clients.first, clients.second);
    EXPECT_TRUE(soapTransport.isKeepAliveEnabled());
    // The attribute works in both directions, also on a transport that holds an open connection.
    transport.setAttribute(SOAPTransport::PROP_KEEP_ALIVE, "false");
    clients = clientsOfTwoCalls();
    EXPECT_NE(clients.first, clients.second);
}
