#include "kivo/net/httprequesthandler.h"
#include "kivo/net/httprequesthandlerfactory.h"
#include "kivo/net/httpserver.h"
#include "kivo/net/httpserverparams.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socketaddress.h"
#include "kivo/net/streamsocket.h"
#include "kivo/thread.h"
#include "kivo/threadpool.h"
#include "kivo/timespan.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace
{

using namespace Kivo::Net;

// The answer both servers give: 13 octets of text.
const std::string ANSWER = "hello, world!";
const std::string REQUEST = "GET /hello.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

class HelloHandler : public HTTPRequestHandler
{
public:
    void handleRequest(HTTPServerRequest&, HTTPServerResponse& response) override
    {
        response.setContentType("text/plain");
        response.sendBuffer(ANSWER.data(), ANSWER.size());
    }
};

class HelloFactory : public HTTPRequestHandlerFactory
{
public:
    HTTPRequestHandler* createRequestHandler(const HTTPServerRequest&) override { return new HelloHandler; }
};

// Sends the request on a kept-alive connection and reads one whole
// response (head and a body of its Content-Length); false on any failure.
bool exchange(StreamSocket& socket, std::string& buffer)
{
    if (socket.sendBytes(REQUEST.data(), int(REQUEST.size())) != int(REQUEST.size()))
        return false;
    buffer.clear();
    char chunk[1024];
    std::size_t headEnd = std::string::npos;
    std::size_t total = 0;
    for (;;)
    {
        int n = socket.receiveBytes(chunk, sizeof(chunk));
        if (n <= 0)
            return false;
        buffer.append(chunk, std::size_t(n));
        if (headEnd == std::string::npos)
        {
            headEnd = buffer.find("\r\n\r\n");
            if (headEnd == std::string::npos)
                continue;
            std::size_t length = buffer.find("Content-Length: ");
            if (length == std::string::npos || buffer.compare(9, 3, "200") != 0)
                return false;
            total = headEnd + 4 + std::strtoul(buffer.c_str() + length + 16, nullptr, 10);
        }
        if (buffer.size() >= total)
            return buffer.size() == total;
    }
}

void requests(benchmark::State& state, const SocketAddress& address)
{
    StreamSocket socket(address);
    socket.setNoDelay(true);
    socket.setReceiveTimeout(Kivo::Timespan(5, 0));
    std::string buffer;
    for (auto _ : state)
    {
        if (!exchange(socket, buffer))
        {
            state.SkipWithError("request failed");
            break;
        }
    }
}

// Our HTTP server on loopback, one kept-alive connection.
void ourServer(benchmark::State& state)
{
    Kivo::ThreadPool pool("http", 2, 16);
    ServerSocket listener(SocketAddress("127.0.0.1", 0));
    HTTPServerParams::Ptr pParams = new HTTPServerParams;
    pParams->setKeepAlive(true);
    pParams->setMaxKeepAliveRequests(0);
    HTTPServer server(new HelloFactory, pool, listener, pParams);
    server.start();
    requests(state, listener.address());
    server.stopAll(true);
    pool.joinAll();
}

// nginx (Debian package) serving the same answer from a file, started in a
// directory of its own on a free loopback port, with one worker.
void nginx(benchmark::State& state)
{
    char pattern[] = "/tmp/kivo-bench-nginx-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir)
    {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string root = dir;
    Kivo::UInt16 port = 0;
    {
        ServerSocket probe(SocketAddress("127.0.0.1", 0));
        port = probe.address().port();
    }
    std::ofstream(root + "/hello.txt") << ANSWER;
    std::ofstream(root + "/nginx.conf")
        << "worker_processes 1;\npid " << root << "/nginx.pid;\nerror_log " << root
        << "/error.log;\nevents { worker_connections 1024; }\nhttp {\n  access_log off;\n"
        << "  client_body_temp_path " << root << ";\n  proxy_temp_path " << root << ";\n"
        << "  fastcgi_temp_path " << root << ";\n  uwsgi_temp_path " << root << ";\n"
        << "  scgi_temp_path " << root << ";\n  keepalive_requests 1000000;\n"
        << "  default_type text/plain;\n  server {\n    listen 127.0.0.1:" << port << ";\n    root " << root
        << ";\n  }\n}\n";
    const std::string nginx = "nginx -p " + root + " -c " + root + "/nginx.conf";
    if (std::system((nginx + " 2>/dev/null").c_str()) != 0)
        state.SkipWithError("nginx did not start");
    else
    {
        // Bounded wait until it accepts.
        bool up = false;
        for (int i = 0; i < 100 && !up; ++i)
        {
            try
            {
                StreamSocket s(SocketAddress("127.0.0.1", port));
                up = true;
            }
            catch (...)
            {
                Kivo::Thread::sleep(20);
            }
        }
        if (up)
            requests(state, SocketAddress("127.0.0.1", port));
        else
            state.SkipWithError("nginx did not accept");
        std::system((nginx + " -s stop 2>/dev/null").c_str());
    }
    std::system(("rm -rf " + root).c_str());
}

const bool registered = []
{
    benchmark::RegisterBenchmark("HTTPServer/hello13/kivo:server", ourServer)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    if (std::system("command -v nginx >/dev/null 2>&1") == 0 || std::ifstream("/usr/sbin/nginx"))
        benchmark::RegisterBenchmark("HTTPServer/hello13/peer:nginx", nginx)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace
