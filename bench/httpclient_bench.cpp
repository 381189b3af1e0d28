// The HTTP client session beside libcurl's easy interface, both fetching the
// same files from one server over a kept-alive loopback connection: a
// 32 MiB body read with std::istream::read into a buffer of 64 KiB, and a
// 13-byte one. The server is nginx (a real, fast one, so that the clients
// are what is measured), or our HTTP server in this process where nginx is
// not installed. nginx sends the files as it is packaged (sendfile, with
// the head in the body's first segment): reading each file into its own
// buffer and writing that, it spends as much CPU on a 32 MiB body as the
// transfer takes, and both clients would only wait for it. libcurl reads
// into a buffer of its own, 16 KiB unless told otherwise: an extra row
// gives it the 64 KiB our client reads into. The peer rows are left out
// when libcurl's development files are not installed.

#include "kivo/net/httpclientsession.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httprequesthandler.h"
#include "kivo/net/httprequesthandlerfactory.h"
#include "kivo/net/httpresponse.h"
#include "kivo/net/httpserver.h"
#include "kivo/net/httpserverparams.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/net/serversocket.h"

#include "peerservers.h"

#include <benchmark/benchmark.h>

#ifdef KIVO_BENCH_CURL
#include <curl/curl.h>
#endif

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Kivo::Net;

struct Body
{
    const char* name;
    std::size_t size;
};

const Body BODIES[] = {{"32MiB", 32u << 20}, {"13B", 13}};

// The buffer our client reads a body into with std::istream::read.
constexpr std::size_t READ_BUFFER_SIZE = 64 * 1024;

// Answers "/<size>" with a body of that many bytes.
class BodyHandler : public HTTPRequestHandler
{
public:
    explicit BodyHandler(const std::vector<std::string>& bodies) : _bodies(bodies) {}

    void handleRequest(HTTPServerRequest& request, HTTPServerResponse& response) override
    {
        const std::size_t size = std::stoul(request.getURI().substr(1));
        for (const std::string& body : _bodies)
        {
            if (body.size() == size)
            {
                response.setContentType("application/octet-stream");
                response.sendBuffer(body.data(), body.size());
                return;
            }
        }
        response.setStatusAndReason(HTTPResponse::HTTP_NOT_FOUND);
        response.sendBuffer("", 0);
    }

private:
    const std::vector<std::string>& _bodies;
};

class BodyFactory : public HTTPRequestHandlerFactory
{
public:
    explicit BodyFactory(const std::vector<std::string>& bodies) : _bodies(bodies) {}
    HTTPRequestHandler* createRequestHandler(const HTTPServerRequest&) override
    {
        return new BodyHandler(_bodies);
    }

private:
    const std::vector<std::string>& _bodies;
};

// The server both clients fetch from, started once: nginx with the bodies
// as files "/<size>", or our server.
class BodyServer
{
public:
    BodyServer()
    {
        for (const Body& body : BODIES)
            _bodies.emplace_back(body.size, 'b');
        if (_webPeer.skipReason().empty() && _webPeer.failure().empty())
        {
            for (const std::string& body : _bodies)
                _webPeer.directory().writeFile("www/" + std::to_string(body.size()), body);
            _port = _webPeer.port();
            return;
        }
        _pSocket = std::make_unique<ServerSocket>(SocketAddress("127.0.0.1", 0));
        _pServer = std::make_unique<HTTPServer>(new BodyFactory(_bodies), *_pSocket, new HTTPServerParams);
        _pServer->start();
        _port = _pSocket->address().port();
    }

    ~BodyServer()
    {
        if (_pServer)
            _pServer->stopAll(true);
    }

    Kivo::UInt16 port() const { return _port; }
    // Which server answers, for the rows' labels.
    const char* name() const { return _pServer ? "our server in this process" : "nginx"; }

private:
    std::vector<std::string> _bodies;
    Kivo::Test::WebPeer _webPeer{"  sendfile on;\n  tcp_nopush on;\n"};
    std::unique_ptr<ServerSocket> _pSocket;
    std::unique_ptr<HTTPServer> _pServer;
    Kivo::UInt16 _port = 0;
};

BodyServer& server()
{
    static BodyServer instance;
    return instance;
}

void kivoSession(benchmark::State& state, const Body& body)
{
    state.SetLabel(server().name());
    HTTPClientSession session("127.0.0.1", server().port());
    // Not the session's default, which opens a connection per request:
    // the row's name says so, and libcurl keeps its connection too.
    session.setKeepAlive(true);
    const std::string path = "/" + std::to_string(body.size);
    std::vector<char> buffer(READ_BUFFER_SIZE);
    for (auto _ : state)
    {
        HTTPRequest request(HTTPRequest::HTTP_GET, path, HTTPMessage::HTTP_1_1);
        session.sendRequest(request);
        HTTPResponse response;
        std::istream& in = session.receiveResponse(response);
        std::size_t received = 0;
        while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0)
            received += std::size_t(in.gcount());
        if (received != body.size)
        {
            state.SkipWithError("short body");
            break;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(body.size));
}

#ifdef KIVO_BENCH_CURL
std::size_t countBytes(char*, std::size_t size, std::size_t count, void* pReceived)
{
    *static_cast<std::size_t*>(pReceived) += size * count;
    return size * count;
}

// bufferSize 0 leaves libcurl's own.
void curlEasy(benchmark::State& state, const Body& body, long bufferSize)
{
    state.SetLabel(server().name());
    CURL* pCurl = curl_easy_init();
    const std::string url =
        "http://127.0.0.1:" + std::to_string(server().port()) + "/" + std::to_string(body.size);
    std::size_t received = 0;
    curl_easy_setopt(pCurl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, countBytes);
    curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &received);
    if (bufferSize > 0)
        curl_easy_setopt(pCurl, CURLOPT_BUFFERSIZE, bufferSize);
    for (auto _ : state)
    {
        received = 0;
        if (curl_easy_perform(pCurl) != CURLE_OK || received != body.size)
        {
            state.SkipWithError("transfer failed");
            break;
        }
    }
    curl_easy_cleanup(pCurl);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(body.size));
}
#endif

int registerAll()
{
    for (const Body& body : BODIES)
    {
        const std::string task = std::string("HTTPGet/") + body.name;
        benchmark::RegisterBenchmark((task + "/kivo:keepalive-session+read").c_str(), kivoSession, body)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
#ifdef KIVO_BENCH_CURL
        benchmark::RegisterBenchmark((task + "/peer:curl_easy").c_str(), curlEasy, body, 0L)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((task + "/peer:curl_easy-buffer64k").c_str(), curlEasy, body,
                                     long(READ_BUFFER_SIZE))
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
#endif
    }
    return 0;
}

const int registered = registerAll();

} // namespace
