/*
 * Drives a real HTTP server over loopback TCP and compares the raw bytes it answers with exact
 * expected text. A test hands a handler function to the fixture, which wraps it in a factory,
 * starts the server on a port the system chooses, and then plays the client through a plain stream
 * socket. Answers are read either up to their Content-Length, when more is to follow on the
 * connection, or up to the close by the server. The handler function is shared between the test's
 * thread and the server's threads and is guarded by a mutex; parameters are set before the server
 * is started.
 */
#include "kivo/exception.h"
#include "kivo/net/httprequesthandler.h"
#include "kivo/net/httprequesthandlerfactory.h"
#include "kivo/net/httpserver.h"
#include "kivo/net/httpserverconnectionfactory.h"
#include "kivo/net/httpserverparams.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/net/httpserversession.h"
#include "kivo/net/netexception.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/streamsocket.h"
#include "kivo/numberformatter.h"
#include "kivo/streamcopier.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/testsupport/waituntil.h"
#include "kivo/threadpool.h"
#include "receiveall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Kivo;
using namespace Kivo::Net;
using Kivo::Test::receiveAll;
using Kivo::Test::waitUntil;

namespace
{

// An empty function is a valid value here: it stands for a server that has no handler to offer,
// which the tests expect to be answered with 501.
typedef std::function<void(HTTPServerRequest&, HTTPServerResponse&)> Handle;

class FunctionHandler : public HTTPRequestHandler
{
public:
    explicit FunctionHandler(const Handle& handle) : _handle(handle) {}
    void handleRequest(HTTPServerRequest& request, HTTPServerResponse& response) override
    {
        _handle(request, response);
    }

private:
    Handle _handle;
};

// Runs the function set last for every request; without one there is no
// handler for any request.
class FunctionFactory : public HTTPRequestHandlerFactory
{
public:
    void setHandle(const Handle& handle)
    {
        // The test's thread replaces the function while connection threads may be asking for
        // handlers, so both sides take the lock.
        std::lock_guard<std::mutex> lock(_mutex);
        _handle = handle;
    }

    HTTPRequestHandler* createRequestHandler(const HTTPServerRequest&) override
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // The new handler gets its own copy of the function, so a later setHandle() affects
        // requests yet to come and not one that is already running. The factory keeps no pointer
        // to what it returns.
        return _handle ? new FunctionHandler(_handle) : nullptr;
    }

private:
    std::mutex _mutex;
    Handle _handle;
};

// Answers with the request body as the response body.
void echoBody(HTTPServerRequest& request, HTTPServerResponse& response)
{
    std::string body;
    // Reads to the end of the body stream before anything is sent. The length of the answer is
    // known only then, and the whole request body is consumed, which lets the connection go on to
    // a next request.
    StreamCopier::copyToString(request.stream(), body);
    response.setContentLength(std::streamsize(body.size()));
    response.send() << body;
}

void sendText(HTTPServerResponse& response, const std::string& text)
{
    // The length is set before send(), since send() puts the head on the wire and hands back the
    // stream for the body. Whether the connection is kept is left as the server or the calling
    // handler decided.
    response.setContentLength(std::streamsize(text.size()));
    response.send() << text;
}

// The answer without its Date fields, whose values change from run to run.
std::string withoutDate(std::string answer)
{
    // An answer may hold several responses, so the loop goes on until no field is left. The erased
    // part runs from the D up to and including the line's CR LF: with "Date: X" at 20 the CR is at
    // 27, and 27 + 2 - 20 = 9 characters go.
    for (std::string::size_type pos; (pos = answer.find("Date: ")) != std::string::npos;)
        answer.erase(pos, answer.find("\r\n", pos) + 2 - pos);
    return answer;
}

// One response: the head, then as many bytes as its Content-Length says.
std::string receiveResponse(StreamSocket& client)
{
    std::string answer;
    std::string::size_type headEnd;
    char ch;
    // Reads single bytes so as to stop exactly behind the blank line. A larger read could take the
    // start of the body, or of a following response, which the next call would then miss.
    while ((headEnd = answer.find("\r\n\r\n")) == std::string::npos && client.receiveBytes(&ch, 1) == 1)
        answer += ch;
    std::istringstream head(answer);
    HTTPResponse response;
    response.read(head);
    // The total is the head, the four bytes of the blank line and the body: a head ending at 60
    // with a Content-Length of 3 gives 67. Responses without a length have no such end, so the
    // tests read those with receiveAll().
    std::string::size_type size = headEnd + 4 + std::string::size_type(response.getContentLength64());
    char buffer[1024];
    while (answer.size() < size)
    {
        // The request is capped at what is still missing, so bytes of the next response stay in
        // the socket.
        int n = client.receiveBytes(buffer, int(std::min(sizeof(buffer), size - answer.size())));
        // The server closed early. The partial text is returned as it is, and the caller's
        // comparison then shows what was missing.
        if (n == 0)
            break;
        answer.append(buffer, n);
    }
    return answer;
}

// Waits for the server to end the connection. A byte that arrives instead means it is still
// talking and gives false; exceptions other than a reset pass through and fail the test.
bool closedByServer(StreamSocket& client)
{
    char ch;
    try
    {
        return client.receiveBytes(&ch, 1) == 0;
    }
    catch (const ConnectionResetException&)
    {
        // TCP may report a close as a reset when the closing side still had unread bytes, as with
        // a request body the handler ignored. For these tests that is a close as well.
        return true;
    }
}

class HTTPServerTest : public testing::Test
{
protected:
    // Port 0 lets the system pick a free port, so test runs side by side do not collide; connect()
    // asks the listener for the actual one. The pool is limited to four threads, the same number
    // the parameters allow below.
    HTTPServerTest() : listener(SocketAddress("127.0.0.1", 0)), pool(1, 4), pParams(new HTTPServerParams)
    {
        pParams->setMaxThreads(4);
        pParams->setThreadIdleTime(Timespan(0, 100000));
    }

    ~HTTPServerTest() override
    {
        // Null in tests that never call start(). Where a test has stopped the server itself this
        // is a second stop. Aborting ends connections that are still open, so that the wait for
        // the pool below does not have to outlast their timeouts.
        if (pServer)
            pServer->stopAll(true);
        pool.joinAll();
    }

    // Parameters have to be set before this call. An empty handle is accepted and starts a server
    // without handlers, to be given one later through pFactory.
    void start(const Handle& handle)
    {
        FunctionFactory* pNewFactory = new FunctionFactory;
        pNewFactory->setHandle(handle);
        pServer.reset(new HTTPServer(pNewFactory, pool, listener, pParams));
        // The server owns the factory; this plain pointer is kept so that a test can swap the
        // function while the server runs. It is valid as long as pServer holds this server.
        pFactory = pNewFactory;
        pServer->start();
    }

    StreamSocket connect()
    {
        StreamSocket client(listener.address());
        // Turns a server that fails to answer or to close into a failing test instead of one that
        // hangs.
        client.setReceiveTimeout(Timespan(10, 0));
        return client;
    }

    // Sends the text on a new connection and returns all the server sends.
    std::string exchange(const std::string& text)
    {
        // Reading goes on until the server closes, so the last request in the text must lead to a
        // close. The default keep-alive timeout of 15 is longer than the client's receive timeout
        // of 10, so an idle kept connection would not end in time.
        StreamSocket client = connect();
        client.sendBytes(text.data(), int(text.size()));
        return withoutDate(receiveAll(client));
    }

    // Members are destroyed in reverse order, so the server goes before the parameters, the pool
    // and the listener it was built from.
    ServerSocket listener;
    ThreadPool pool;
    HTTPServerParams::Ptr pParams;
    std::unique_ptr<HTTPServer> pServer;
    FunctionFactory* pFactory = nullptr; // owned by the server
};

} // namespace

TEST(HTTPServerParamsTest, DefaultsAndLimits)
{
    HTTPServerParams::Ptr pParams(new HTTPServerParams);
    EXPECT_TRUE(pParams->getKeepAlive());
    EXPECT_EQ(0, pParams->getMaxKeepAliveRequests());
    EXPECT_EQ(Timespan(60, 0), pParams->getTimeout());
    EXPECT_EQ(Timespan(15, 0), pParams->getKeepAliveTimeout());
    EXPECT_EQ("", pParams->getSoftwareVersion());
    EXPECT_EQ(64, pParams->getMaxQueued()); // the TCP server's defaults stay

    // Zero is the default and has to remain settable. It does not mean that no request may follow:
    // other tests here send several requests on one connection with it.
    pParams->setMaxKeepAliveRequests(0);
    pParams->setMaxKeepAliveRequests(5);
    EXPECT_THROW(pParams->setMaxKeepAliveRequests(-1), AssertionViolationException);
    // The refused -1 left the earlier value in place.
    EXPECT_EQ(5, pParams->getMaxKeepAliveRequests());
}

// The refusal has to come from the constructors, before any thread is started or connection
// accepted. Note that the two take the factory in different places: first for the server, last for
// the connection factory.
TEST_F(HTTPServerTest, NullHandlerFactoryIsRefused)
{
    EXPECT_THROW(HTTPServer(nullptr, pool, listener, pParams), NullPointerException);
    EXPECT_THROW(HTTPServerConnectionFactory(pParams, nullptr), NullPointerException);
}

namespace
{

// A row of the exchange table. Rows use separate connections but share one running server, so a
// failure in one row must not harm those behind it.
struct ExchangeCase
{
    const char* name;
    Handle handle;
    // May hold several requests in a row; the answer is then their responses joined in the same
    // order.
    std::string request;
    std::string answer; // without the Date field; the server closes after it
};

// Nothing has been sent when the exception leaves the handler, so the server can still answer with
// a complete 500.
void throwBeforeSending(HTTPServerRequest&, HTTPServerResponse&)
{
    throw DataFormatException("handler failed");
}

// Throws a standard exception that is not one of the library's own, to show that the server
// catches these around a handler too.
void runOutOfMemory(HTTPServerRequest&, HTTPServerResponse&)
{
    throw std::bad_alloc();
}

// The response is already out, so the error can no longer become a 500. The client gets "ok"
// intact, and the connection is closed although the head said Keep-Alive.
void throwAfterSending(HTTPServerRequest&, HTTPServerResponse& response)
{
    sendText(response, "ok");
    throw DataFormatException("handler failed");
}

// With neither a length nor chunks, the end of the connection is all that marks the end of the
// body. The server must therefore say Close although the handler did not ask for it.
void sendWithoutLength(HTTPServerRequest&, HTTPServerResponse& response)
{
    response.send() << "until the end";
}

// The three characters come out as the chunk "3", "abc", followed by the last chunk "0" once the
// response is finished. Keep-alive is turned off so that exchange() sees the connection end.
void sendChunked(HTTPServerRequest&, HTTPServerResponse& response)
{
    response.setChunkedTransferEncoding(true);
    response.setKeepAlive(false);
    response.send() << "abc";
}

// Used with HEAD: the head must still announce 1000 bytes while the body written here stays off
// the wire.
void sendThousandBytes(HTTPServerRequest&, HTTPServerResponse& response)
{
    response.setKeepAlive(false);
    sendText(response, std::string(1000, 'x'));
}

void askForCredentials(HTTPServerRequest&, HTTPServerResponse& response)
{
    response.requireAuthentication("x");
    response.setKeepAlive(false);
    response.send();
}

void redirectElsewhere(HTTPServerRequest&, HTTPServerResponse& response)
{
    // Comes before redirect(), which sends the response itself; a change made afterwards would be
    // too late for the head.
    response.setKeepAlive(false);
    response.redirect("/elsewhere", HTTPResponse::HTTP_SEE_OTHER);
}

void sendBuffer(HTTPServerRequest&, HTTPServerResponse& response)
{
    response.setKeepAlive(false);
    response.sendBuffer("buffer", 6);
}

// A buffer as long as the request's "X-Size" says (a small one goes out in
// one write, a large one through a stream); the connection is kept unless the
// request asks otherwise.
void sendSizedBuffer(HTTPServerRequest& request, HTTPServerResponse& response)
{
    // The request must carry a numeric X-Size, as std::stoul throws on other text. A size of 3 and
    // one of 5000 take the two different paths, and a HEAD with size 3 must give the length
    // without the bytes.
    const std::string body(std::stoul(request.get("X-Size")), 'b');
    response.sendBuffer(body.data(), body.size());
}

void echoClosing(HTTPServerRequest& request, HTTPServerResponse& response)
{
    response.setKeepAlive(false);
    echoBody(request, response);
}

// The second send() is a failed assertion inside the handler. The first response is already
// complete, so the client must see that one head and no error answer behind it.
void sendTwice(HTTPServerRequest&, HTTPServerResponse& response)
{
    response.setKeepAlive(false);
    response.setContentLength(0);
    response.send();
    response.send();
}

// Leaves the sending to the server, which must keep the status and field set here. The expected
// answers differ by method: GET gets an added Content-Length of 0, HEAD does not.
void returnWithoutSending(HTTPServerRequest&, HTTPServerResponse& response)
{
    response.setStatusAndReason(HTTPResponse::HTTP_ACCEPTED);
    response.set("X-Left", "1");
}

// A MessageException is blamed on the client and gives 400, whereas the DataFormatException of the
// handlers above gives 500.
void findTheMessageMalformed(HTTPServerRequest&, HTTPServerResponse&)
{
    throw MessageException("handler found it malformed");
}

// Reads the body and answers with the request's URI and the body's size.
void echoURI(HTTPServerRequest& request, HTTPServerResponse& response)
{
    // The size in the answer shows where the server drew the line between body and next request:
    // "/ 1" for a body of one byte, "/last 0" for a request without one.
    std::string body;
    StreamCopier::copyToString(request.stream(), body);
    sendText(response, request.getURI() + " " + std::to_string(body.size()));
}

// A field line of the given length, CR LF included.
std::string fieldLine(const std::string& name, std::size_t length)
{
    // Of the given length, 4 go to the colon, the blank and CR LF. For "X-A" and 4094 that leaves
    // 4094 - 3 - 4 = 4087 characters of value. The length must be at least that of the name plus
    // 4.
    return name + ": " + std::string(length - name.size() - 4, 'v') + "\r\n";
}

// These error answers carry no Content-Length; the close ends them. As whole answers are compared,
// a further response to bytes behind the bad request would show up as a mismatch.
const std::string BAD_REQUEST = "HTTP/1.1 400 Bad Request\r\nConnection: Close\r\n\r\n";
const std::string TOO_LARGE = "HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: Close\r\n\r\n";
const std::string INTERNAL_ERROR = "HTTP/1.1 500 Internal Server Error\r\nConnection: Close\r\n\r\n";

} // namespace

TEST_F(HTTPServerTest, AnswersOneExchangeAsItsHeadAndHandlerSay)
{
    // Rows with "/smuggled" place a complete request where broken framing or a trailer must
    // swallow it. In the long trailer row, body "x" is followed by a 4094 byte field line and then
    // by the smuggled lines up to a blank line. All of that is trailer, so the answers are "/ 1"
    // and "/last 0", with nothing for the request in between.
    const ExchangeCase cases[] = {
        {"no handler", nullptr, "GET / HTTP/1.1\r\nHost: test\r\n\r\n",
         "HTTP/1.1 501 Not Implemented\r\nConnection: Close\r\n\r\n"},
        {"request line of one word", echoClosing, "FOO\r\n\r\n", BAD_REQUEST},
        {"negative length", echoClosing, "POST / HTTP/1.1\r\nHost: test\r\nContent-Length: -3\r\n\r\n",
         BAD_REQUEST},
        {"overflowing length", echoClosing,
         "POST / HTTP/1.1\r\nHost: test\r\nContent-Length: 99999999999999999999\r\n\r\n", BAD_REQUEST},
        {"length not a number", echoClosing, "POST / HTTP/1.1\r\nHost: test\r\nContent-Length: 3x\r\n\r\n",
         BAD_REQUEST},
        {"handler throws before sending", throwBeforeSending, "GET / HTTP/1.1\r\nHost: test\r\n\r\n",
         INTERNAL_ERROR},
        // One failed request; the cases after it show the server goes on.
        {"handler runs out of memory", runOutOfMemory, "GET / HTTP/1.1\r\nHost: test\r\n\r\n",
         INTERNAL_ERROR},
        {"handler throws after sending", throwAfterSending, "GET / HTTP/1.1\r\nHost: test\r\n\r\n",
         "HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 2\r\n\r\nok"},
        {"assertion on a second send", sendTwice, "GET / HTTP/1.1\r\nHost: test\r\n\r\n",
         "HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 0\r\n\r\n"},
        {"HTTP/1.0 without Connection", echoBody, "GET / HTTP/1.0\r\n\r\n",
         "HTTP/1.0 200 OK\r\nConnection: Close\r\nContent-Length: 0\r\n\r\n"},
        {"body up to the end of the connection", sendWithoutLength, "GET / HTTP/1.1\r\nHost: test\r\n\r\n",
         "HTTP/1.1 200 OK\r\nConnection: Close\r\n\r\nuntil the end"},
        {"chunked response", sendChunked, "GET / HTTP/1.1\r\nHost: test\r\n\r\n",
         "HTTP/1.1 200 OK\r\nConnection: Close\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"},
        {"HEAD sends the head only", sendThousandBytes, "HEAD / HTTP/1.1\r\nHost: test\r\n\r\n",
         "HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 1000\r\n\r\n"},
        {"credentials required", askForCredentials, "GET / HTTP/1.1\r\nHost: test\r\n\r\n",
         "HTTP/1.1 401 Unauthorized\r\nConnection: Close\r\nWWW-Authenticate: Basic realm=\"x\"\r\n\r\n"},
        {"redirect", redirectElsewhere, "GET / HTTP/1.1\r\nHost: test\r\n\r\n",
         "HTTP/1.1 303 See Other\r\nConnection: Close\r\nContent-Length: 0\r\nLocation: /elsewhere\r\n\r\n"},
        {"buffer", sendBuffer, "GET / HTTP/1.1\r\nHost: test\r\n\r\n",
         "HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 6\r\n\r\nbuffer"},
        {"buffers kept alive, small and large", sendSizedBuffer,
         "GET / HTTP/1.1\r\nHost: test\r\nX-Size: 3\r\n\r\nHEAD / HTTP/1.1\r\nHost: test\r\nX-Size: 3\r\n\r\n"
         "GET / HTTP/1.1\r\nHost: test\r\nX-Size: 5000\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 3\r\n\r\nbbb"
         "HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 3\r\n\r\n"
         "HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 5000\r\n\r\n" +
             std::string(5000, 'b')},
        {"body of a given length", echoClosing,
         "POST / HTTP/1.1\r\nHost: test\r\nContent-Length: 5\r\n\r\nhello",
         "HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 5\r\n\r\nhello"},
        {"chunked body", echoClosing,
         "POST / HTTP/1.1\r\nHost: test\r\nTransfer-Encoding: "
         "chunked\r\n\r\n3\r\nabc\r\n2;x=y\r\nde\r\n0\r\n\r\n",
         "HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 5\r\n\r\nabcde"},
        {"GET without length has an empty body", echoClosing, "GET / HTTP/1.1\r\nHost: test\r\n\r\n",
         "HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 0\r\n\r\n"},
        {"handler finds the message malformed", findTheMessageMalformed,
         "GET / HTTP/1.1\r\nHost: test\r\n\r\n", BAD_REQUEST},
        {"version that is no HTTP version", echoBody, "GET / FOO\r\n\r\n", BAD_REQUEST},
        // What follows a chunk size that is not a number is no request.
        {"chunk size not a number", echoBody,
         "POST / HTTP/1.1\r\nHost: test\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nGET /smuggled "
         "HTTP/1.1\r\nHost: test\r\n\r\n",
         BAD_REQUEST},
        {"chunk not followed by a size", echoBody,
         "POST / HTTP/1.1\r\nHost: test\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcGET /smuggled "
         "HTTP/1.1\r\nHost: test\r\n\r\n",
         BAD_REQUEST},
        {"trailer fields are all consumed", echoBody,
         "POST / HTTP/1.1\r\nHost: test\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\nA: 1\r\nB: "
         "2\r\n\r\n"
         "GET / HTTP/1.1\r\nHost: test\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 1\r\n\r\nx"
         "HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 0\r\n\r\n"},
        // A line that straddles the reads of the head does not end it: the
        // fields behind it count.
        {"field line of 4094 bytes", echoClosing,
         "POST / HTTP/1.1\r\nHost: test\r\n" + fieldLine("X-A", 4094) + "Content-Length: 5\r\n\r\nhello",
         "HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 5\r\n\r\nhello"},
        {"field line of 8186 bytes", echoClosing,
         "POST / HTTP/1.1\r\nHost: test\r\n" + fieldLine("X-A", 8186) + "Content-Length: 5\r\n\r\nhello",
         "HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 5\r\n\r\nhello"},
        {"field value over the limit", echoClosing,
         "GET / HTTP/1.1\r\nHost: test\r\nX-A: " + std::string(8193, 'v') + "\r\n\r\n", TOO_LARGE},
        {"field name over the limit", echoClosing,
         "GET / HTTP/1.1\r\nHost: test\r\n" + std::string(257, 'n') + ": v\r\n\r\n", TOO_LARGE},
        {"bare line feeds", echoClosing, "POST / HTTP/1.1\nHost: test\nContent-Length: 2\n\nhi",
         "HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 2\r\n\r\nhi"},
        // What a trailer line around the read size holds is trailer, not a
        // request.
        {"request in a long trailer", echoURI,
         "POST / HTTP/1.1\r\nHost: test\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n" +
             fieldLine("X-T", 4094) + "GET /smuggled HTTP/1.1\r\nHost: test\r\n\r\n" +
             "GET /last HTTP/1.1\r\nHost: test\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 3\r\n\r\n/ 1"
         "HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 7\r\n\r\n/last 0"},
        // RFC 9112 section 7.1: a chunk-size line is 1*HEXDIG, extensions
        // after ";", CR LF; anything else cannot be framed.
        {"chunk size with a prefix", echoBody,
         "POST / HTTP/1.1\r\nHost: test\r\nTransfer-Encoding: chunked\r\n\r\n0x3\r\nabc\r\n0\r\n\r\n",
         BAD_REQUEST},
        {"chunk size with a sign", echoBody,
         "POST / HTTP/1.1\r\nHost: test\r\nTransfer-Encoding: chunked\r\n\r\n+3\r\nabc\r\n0\r\n\r\n",
         BAD_REQUEST},
        {"blank before the chunk size", echoBody,
         "POST / HTTP/1.1\r\nHost: test\r\nTransfer-Encoding: chunked\r\n\r\n 3\r\nabc\r\n0\r\n\r\n",
         BAD_REQUEST},
        {"text after the chunk size", echoBody,
         "POST / HTTP/1.1\r\nHost: test\r\nTransfer-Encoding: chunked\r\n\r\n3 x\r\nabc\r\n0\r\n\r\n",
         BAD_REQUEST},
        {"text after the last chunk size", echoBody,
         "POST / HTTP/1.1\r\nHost: test\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0 "
         "x\r\n\r\nGET /smuggled HTTP/1.1\r\nHost: test\r\n\r\n",
         BAD_REQUEST},
        // RFC 9112 section 6.3: without Content-Length or chunked coding a
        // request has no body, and is answered without waiting for the
        // client to end its side.
        {"POST without length", echoURI, "POST / HTTP/1.1\r\nHost: test\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 3\r\n\r\n/ 0"},
        {"PUT without length", echoURI, "PUT / HTTP/1.1\r\nHost: test\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 3\r\n\r\n/ 0"},
        {"OPTIONS without length", echoURI, "OPTIONS / HTTP/1.1\r\nHost: test\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 3\r\n\r\n/ 0"},
        {"DELETE without length", echoURI, "DELETE / HTTP/1.1\r\nHost: test\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 3\r\n\r\n/ 0"},
        {"own method without length", echoURI, "PURGE / HTTP/1.1\r\nHost: test\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 3\r\n\r\n/ 0"},
        {"response the handler left unsent", returnWithoutSending,
         "GET / HTTP/1.1\r\nHost: test\r\n\r\nHEAD / HTTP/1.1\r\nHost: test\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 202 Accepted\r\nConnection: Keep-Alive\r\nContent-Length: 0\r\nX-Left: 1\r\n\r\n"
         "HTTP/1.1 202 Accepted\r\nConnection: Close\r\nX-Left: 1\r\n\r\n"},
    };
    start(nullptr);
    for (const ExchangeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The swap is free of overlap: exchange() returned for the previous row only after the
        // server had closed that connection, so no earlier request can meet the new function.
        pFactory->setHandle(c.handle);
        EXPECT_EQ(c.answer, exchange(c.request));
    }
}

TEST_F(HTTPServerTest, KeepsTheConnectionWithinItsLimits)
{
    pParams->setSoftwareVersion("Test/1.0");
    // The limit counts all requests on the connection, the first one included, so the third answer
    // is the one that closes.
    pParams->setMaxKeepAliveRequests(3);
    start(echoBody);
    StreamSocket client = connect();
    // The second request comes in the same packet as the first.
    std::string two = "POST / HTTP/1.1\r\nHost: test\r\nContent-Length: 1\r\n\r\naPOST / HTTP/1.1\r\nHost: "
                      "test\r\nContent-Length: 1\r\n\r\nb";
    // Both requests go out in one call, so the server may read the second along with the body "a"
    // of the first. It has to keep those bytes for the next round instead of dropping them.
    client.sendBytes(two.data(), int(two.size()));
    EXPECT_EQ("HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 1\r\nServer: Test/1.0\r\n\r\na",
              withoutDate(receiveResponse(client)));
    EXPECT_EQ("HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 1\r\nServer: Test/1.0\r\n\r\nb",
              withoutDate(receiveResponse(client)));
    // The third and last allowed request is told the connection closes.
    std::string third = "GET / HTTP/1.1\r\nHost: test\r\n\r\n";
    // The request itself allows the connection to stay open: it is HTTP/1.1 and has no Connection
    // field. The Close in the answer therefore comes from the limit.
    client.sendBytes(third.data(), int(third.size()));
    EXPECT_EQ("HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 0\r\nServer: Test/1.0\r\n\r\n",
              withoutDate(receiveResponse(client)));
    EXPECT_TRUE(closedByServer(client));
}

TEST_F(HTTPServerTest, EachRequestOnAConnectionStartsAsANewOne)
{
    // What the handler made of one exchange (the answer's status, reason
    // (also alone) and fields; the request's fields and field limit) is
    // gone in the next one on the same connection.
    start(
        [](HTTPServerRequest& request, HTTPServerResponse& response)
        {
            if (request.getURI() == "/first")
            {
                response.setStatusAndReason(HTTPResponse::HTTP_NOT_FOUND, "Gone Away");
                response.set("X-First", "yes");
                // The later "/second" request has two fields, Host and X-Two, so it would be
                // refused if this limit outlived the exchange.
                request.setFieldLimit(1);
                sendText(response, "first");
                return;
            }
            if (request.getURI() == "/reason")
            {
                // Sets the reason without a status, so the answer is "200 Fine". A server that
                // reset the reason only along with a changed status would leak "Fine" into the
                // next answer.
                response.setReason("Fine");
                sendText(response, "reason");
                return;
            }
            // Puts all that the request holds into the answer, so a field left over from an
            // earlier request, such as X-Only-First, would become visible.
            std::string seen = request.getMethod() + " " + request.getURI() + " " + request.getVersion();
            for (const auto& field : request)
                seen += "|" + field.first + "=" + field.second;
            sendText(response, seen);
        });
    StreamSocket client = connect();
    const std::string first =
        "POST /first HTTP/1.1\r\nHost: a\r\nX-Only-First: 1\r\nContent-Length: 0\r\n\r\n";
    client.sendBytes(first.data(), int(first.size()));
    EXPECT_EQ(
        "HTTP/1.1 404 Gone Away\r\nConnection: Keep-Alive\r\nContent-Length: 5\r\nX-First: yes\r\n\r\nfirst",
        withoutDate(receiveResponse(client)));
    const std::string reason = "GET /reason HTTP/1.1\r\nHost: a\r\n\r\n";
    client.sendBytes(reason.data(), int(reason.size()));
    EXPECT_EQ("HTTP/1.1 200 Fine\r\nConnection: Keep-Alive\r\nContent-Length: 6\r\n\r\nreason",
              withoutDate(receiveResponse(client)));
    const std::string second = "GET /second HTTP/1.1\r\nHost: b\r\nX-Two: 2\r\n\r\n";
    client.sendBytes(second.data(), int(second.size()));
    // The length follows from the echoed text: 20 characters for method, URI and version, 7 for
    // "|Host=b" and 8 for "|X-Two=2" make 35.
    EXPECT_EQ("HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 35\r\n\r\nGET /second "
              "HTTP/1.1|Host=b|X-Two=2",
              withoutDate(receiveResponse(client)));
}

TEST_F(HTTPServerTest, ClosesIdleConnectionsAfterTheirTimeouts)
{
    // Both timeouts are far below the client's receive timeout, so the server is the first to give
    // up.
    pParams->setTimeout(Timespan(0, 200000));
    pParams->setKeepAliveTimeout(Timespan(0, 200000));
    start(echoBody);

    // Sends nothing at all, so the general timeout for a first request has to end this connection.
    StreamSocket silent = connect();
    EXPECT_TRUE(closedByServer(silent));

    StreamSocket idle = connect();
    std::string request = "GET / HTTP/1.1\r\nHost: test\r\n\r\n";
    idle.sendBytes(request.data(), int(request.size()));
    // The answer promises to keep the connection, which shows that the close that follows comes
    // from the keep-alive timeout and not from the end of the exchange.
    EXPECT_NE(std::string::npos, receiveResponse(idle).find("Connection: Keep-Alive"));
    EXPECT_TRUE(closedByServer(idle));
}

TEST_F(HTTPServerTest, ChunkedBodiesThatComeInPiecesReachTheHandlerWhole)
{
    // Each piece comes after a pause, so that the server awaits the rest of
    // the body; what comes behind the body is the next request.
    const std::string head = "POST / HTTP/1.1\r\nHost: test\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Asks for the close that receiveAll() waits for. It also proves that the server found the
    // exact end of the body before it, as one byte too many or too few would spoil this request.
    const std::string closing = "GET / HTTP/1.1\r\nHost: test\r\nConnection: close\r\n\r\n";
    const std::string longClosing =
        "GET / HTTP/1.1\r\nHost: test\r\nX-Pad: " + std::string(3900, 'p') + "\r\nConnection: close\r\n\r\n";
    const std::string closed = "HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 0\r\n\r\n";
    const auto kept = [](const std::string& body)
    {
        return "HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\n\r\n" + body;
    };
    // More than the server keeps in memory while it awaits a body.
    const std::string large(std::size_t(HTTPServerSession::MAX_AWAITED_BODY) + 100, 'x');
    // Sent as two pieces, so that the server meets the pause while the body is still incomplete.
    const std::string largeHalf = large.substr(0, large.size() / 2);
    struct Case
    {
        const char* name;
        std::vector<std::string> pieces;
        std::string answer;
    };
    // In the first row the pieces cut through a CR LF, the data "abc" and a trailer line; joined,
    // they are chunks of 3 and 2 bytes that give "abcde". Chunk sizes are hexadecimal, so the
    // "100" of the third row announces 256 bytes, and the large body's size is formatted as hex
    // too.
    const Case cases[] = {
        {"split in every part of the framing",
         {head + "3\r", "\nab", "c\r\n2;x=y\r\nde\r\n0\r\nA: 1", "\r\n\r\n" + closing},
         kept("abcde") + closed},
        {"next request in pieces of its own",
         {head + "1\r\nx\r\n", "0\r\n\r\nGET / HT", "TP/1.1\r\nHost: test\r\n\r\n" + closing},
         kept("x") + kept("") + closed},
        // The end of the body comes with nearly a buffer's worth of the next
        // request: the body stream's last read takes part of it, and the
        // rest must follow that part.
        {"long next request behind the body",
         {head + "100\r\n" + std::string(256, 'b') + "\r\n", "0\r\n\r\n" + longClosing},
         kept(std::string(256, 'b')) + closed},
        {"malformed size after a pause",
         {head + "3\r\nabc", "\r\nzz\r\nGET /smuggled HTTP/1.1\r\nHost: test\r\n\r\n"},
         BAD_REQUEST},
        {"longer than the server keeps",
         {head + NumberFormatter::formatHex(Int64(large.size())) + "\r\n" + largeHalf,
          large.substr(largeHalf.size()) + "\r\n0\r\n\r\n" + closing},
         kept(large) + closed},
    };
    start(echoBody);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StreamSocket client = connect();
        for (const std::string& piece : c.pieces)
        {
            client.sendBytes(piece.data(), int(piece.size()));
            // Without the pause TCP could deliver the pieces together, and the server would not
            // have to wait within a body.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const std::string answer = withoutDate(receiveAll(client));
        // Compared as a plain condition because a failing EXPECT_EQ would print the whole large
        // body; the first 200 characters and the size are enough to tell what went wrong.
        EXPECT_TRUE(answer == c.answer) << answer.substr(0, 200) << " (" << answer.size() << " bytes)";
    }
}

TEST_F(HTTPServerTest, SendsContinueOnlyToAHandler)
{
    start(echoClosing);
    StreamSocket client = connect();
    std::string head = "POST / HTTP/1.1\r\nHost: test\r\nContent-Length: 2\r\nExpect: 100-continue\r\n\r\n";
    client.sendBytes(head.data(), int(head.size()));
    char buffer[25];
    int n = 0;
    // TCP may deliver the interim response in parts, so reading goes on until all 25 bytes are
    // there: 21 for the status line and 4 for its CR LF and the blank line. The ASSERT leaves the
    // loop if the server closes early.
    while (n < 25)
    {
        int received = client.receiveBytes(buffer + n, 25 - n);
        ASSERT_GT(received, 0);
        n += received;
    }
    EXPECT_EQ("HTTP/1.1 100 Continue\r\n\r\n", std::string(buffer, 25));
    // The body is sent only after the interim response, as a client using Expect does. The handler
    // can therefore not have had it before.
    client.sendBytes("ok", 2);
    EXPECT_EQ("HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 2\r\n\r\nok",
              withoutDate(receiveAll(client)));

    // Without a handler the final answer must come at once, with no 100 before it, since nobody
    // would read the body. The client here never sends the two bytes it announced.
    pFactory->setHandle(nullptr);
    EXPECT_EQ("HTTP/1.1 501 Not Implemented\r\nConnection: Close\r\n\r\n", exchange(head));
}

TEST_F(HTTPServerTest, AnswersARequestWithoutLengthAtOnce)
{
    // What follows a head without Content-Length is the next request, not
    // its body, and the client need not end its side to be answered.
    start(echoURI);
    StreamSocket client = connect();
    const std::string request =
        "POST / HTTP/1.1\r\nHost: test\r\n\r\nPOST /next HTTP/1.1\r\nHost: test\r\n\r\n";
    // The client's side stays open after this. A server that took the end of the connection as the
    // end of the body would wait for it, and would count the second request as body.
    client.sendBytes(request.data(), int(request.size()));
    EXPECT_EQ("HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 3\r\n\r\n/ 0",
              withoutDate(receiveResponse(client)));
    EXPECT_EQ("HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 7\r\n\r\n/next 0",
              withoutDate(receiveResponse(client)));
}

TEST_F(HTTPServerTest, ABodyCutShortIsNotHandedOnAsWhole)
{
    // Longer than the server keeps in memory, so that the handler reads it
    // from the connection, which the client ends halfway.
    start(echoURI);
    StreamSocket client = connect();
    const std::string head = "POST / HTTP/1.1\r\nHost: test\r\nContent-Length: 4194304\r\n\r\n";
    client.sendBytes(head.data(), int(head.size()));
    const std::string half(2 * 1024 * 1024, 'b');
    client.sendBytes(half.data(), int(half.size()));
    // Ends the sending side alone, so the client can still receive the answer.
    client.shutdownSend();
    // Had the cut looked like a normal end of the stream, echoURI() would have answered with "/
    // 2097152", the half that arrived.
    EXPECT_EQ(BAD_REQUEST, withoutDate(receiveAll(client)));
}

TEST_F(HTTPServerTest, SendsFiles)
{
    Kivo::Test::TemporaryDirectory directory;
    std::string path = directory.writeFile("page.html", "<p>hello</p>");
    std::string missing = directory.file("missing.html");
    // The paths are captured by value because the function lives in the server's factory, which
    // outlasts the locals of the test body.
    start(
        [path, missing](HTTPServerRequest& request, HTTPServerResponse& response)
        {
            response.setKeepAlive(false);
            response.sendFile(request.getURI() == "/page" ? path : missing, "text/html");
        });
    std::string answer = exchange("GET /page HTTP/1.1\r\nHost: test\r\n\r\n");
    // Checks the answer's beginning only, because the Last-Modified value depends on when the file
    // was written. The next check picks up behind that value, at the end of the head.
    EXPECT_EQ(0u, answer.find("HTTP/1.1 200 OK\r\nConnection: Close\r\nContent-Length: 12\r\n"
                              "Content-Type: text/html\r\nLast-Modified: "))
        << answer;
    EXPECT_NE(std::string::npos, answer.find(" GMT\r\n\r\n<p>hello</p>")) << answer;
    EXPECT_EQ(std::string::npos, exchange("HEAD /page HTTP/1.1\r\nHost: test\r\n\r\n").find("<p>"));
    // The file is missing, but sendFile() fails before anything is sent, so the server can still
    // answer with a 500.
    EXPECT_EQ(INTERNAL_ERROR, exchange("GET /missing HTTP/1.1\r\nHost: test\r\n\r\n"));
}

TEST_F(HTTPServerTest, StopAllWaitsForTheRunningRequest)
{
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    start(
        [&](HTTPServerRequest&, HTTPServerResponse& response)
        {
            entered = true;
            waitUntil([&] { return release.load(); });
            sendText(response, "done");
        });
    StreamSocket client = connect();
    std::string request = "GET / HTTP/1.1\r\nHost: test\r\n\r\n";
    client.sendBytes(request.data(), int(request.size()));
    // The stop must begin while the handler is running; otherwise there would be no request for it
    // to wait for.
    ASSERT_TRUE(waitUntil([&] { return entered.load(); }));

    std::atomic<bool> stopped{false};
    // Stopping blocks until the handler is released, and this thread has to do the releasing, so
    // the stop needs a thread of its own.
    std::thread stopper(
        [&]
        {
            pServer->stopAll(false);
            stopped = true;
        });
    // Here the wait is expected to run out: after 100 milliseconds the stop must still be held up
    // by the handler.
    EXPECT_FALSE(waitUntil([&] { return stopped.load(); }, std::chrono::milliseconds(100)));
    release = true;
    stopper.join();
    // A stop without abort lets the response finish whole. The head still says Keep-Alive, yet the
    // connection ends, or receiveAll() would not return.
    EXPECT_EQ("HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 4\r\n\r\ndone",
              withoutDate(receiveAll(client)));
}

TEST_F(HTTPServerTest, AHandlerThatStopsTheServerGoesOnToAnswer)
{
    // The stop waits for the requests being served, but not for the one of
    // the thread that stops.
    std::atomic<bool> stopped{false};
    start(
        [&](HTTPServerRequest&, HTTPServerResponse& response)
        {
            // Runs on the thread that serves this request. Waiting for that request to finish
            // would mean waiting for itself, and neither would end.
            pServer->stopAll(false);
            stopped = true;
            sendText(response, "done");
        });
    StreamSocket client = connect();
    std::string request = "GET / HTTP/1.1\r\nHost: test\r\n\r\n";
    client.sendBytes(request.data(), int(request.size()));
    ASSERT_TRUE(waitUntil([&] { return stopped.load(); }));
    EXPECT_EQ("HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 4\r\n\r\ndone",
              withoutDate(receiveAll(client)));
}

TEST_F(HTTPServerTest, AServerDestroyedAtOnceHasEndedItsAcceptThreadFirst)
{
    // The accept thread runs on the server object, which must not change
    // type under it: the HTTP server joins it before its base's destructor
    // begins (a thread checker reports the change otherwise).
    for (int i = 0; i < 3; ++i)
    {
        // Uses a listener and a server of its own, apart from the fixture's. The server is
        // destroyed at the end of the loop body, right after start(), and the repeats give the
        // accept thread several chances to be caught while starting.
        ServerSocket socket(SocketAddress("127.0.0.1", 0));
        HTTPServer server(new FunctionFactory, pool, socket, pParams);
        server.start();
    }
}

TEST_F(HTTPServerTest, StopAllWithAbortWakesAHandlerWaitingForItsBody)
{
    // Long enough that only the abort can end the wait within the test.
    pParams->setTimeout(Timespan(60, 0));
    std::atomic<bool> entered{false};
    std::atomic<bool> bodyEnded{false};
    start(
        [&](HTTPServerRequest& request, HTTPServerResponse&)
        {
            entered = true;
            std::string body;
            try
            {
                // Ten bytes are announced and three arrive, so this read blocks for the other
                // seven until the connection is aborted.
                StreamCopier::copyToString(request.stream(), body);
            }
            catch (const Exception&)
            {
            }
            // Reached whether the abort showed up as an exception or as an early end of the
            // stream; the test asks only that the read returns. It is also the handler's last use
            // of the test's locals, which the test waits for before they go.
            bodyEnded = true;
        });
    StreamSocket client = connect();
    // A body the client sends only once it is told to reaches the handler
    // as it comes (others are awaited whole before the handler runs).
    std::string request =
        "POST / HTTP/1.1\r\nHost: test\r\nContent-Length: 10\r\nExpect: 100-continue\r\n\r\nabc";
    client.sendBytes(request.data(), int(request.size()));
    ASSERT_TRUE(waitUntil([&] { return entered.load(); }));

    pServer->stopAll(true);
    EXPECT_TRUE(waitUntil([&] { return bodyEnded.load(); }));
    // Told to send the body, and nothing more, before the connection ends.
    EXPECT_EQ("HTTP/1.1 100 Continue\r\n\r\n", receiveAll(client));
}

TEST_F(HTTPServerTest, ABodyTheHandlerLeftUnreadEndsTheConnection)
{
    // The handler adds to the list on a server thread while the test reads it on its own.
    std::mutex mutex;
    std::vector<std::string> uris;
    start(
        [&](HTTPServerRequest& request, HTTPServerResponse& response)
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                uris.push_back(request.getURI());
            }
            if (request.getURI() == "/read")
            {
                // Exactly the body, without running into its end.
                char body[3];
                // Takes the three bytes without a further read that would report the end. The
                // server must see from the count that the body is used up, and keep the
                // connection.
                request.stream().read(body, sizeof(body));
            }
            sendText(response, "ok");
        });
    const std::string ok = "HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 2\r\n\r\nok";
    StreamSocket client = connect();
    std::string read = "POST /read HTTP/1.1\r\nHost: test\r\nContent-Length: 3\r\n\r\nabc";
    client.sendBytes(read.data(), int(read.size()));
    EXPECT_EQ(ok, withoutDate(receiveResponse(client)));

    std::string hidden = "GET /hidden HTTP/1.1\r\nHost: test\r\n\r\n";
    // The body is itself a complete request of 36 bytes. The handler leaves it unread, so on a
    // kept connection the server would find it next and serve "/hidden".
    std::string unread = "POST / HTTP/1.1\r\nHost: test\r\nContent-Length: " + std::to_string(hidden.size()) +
                         "\r\n\r\n" + hidden;
    client.sendBytes(unread.data(), int(unread.size()));
    EXPECT_EQ(ok, withoutDate(receiveResponse(client)));
    // The answer had promised Keep-Alive, as its head went out before the handler returned with
    // the body unread. Closing is what keeps those bytes from being taken for a request, and the
    // list below confirms it.
    EXPECT_TRUE(closedByServer(client));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ((std::vector<std::string>{"/read", "/"}), uris);
}
