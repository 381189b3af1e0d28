#ifndef ROUTERPROBEDEMO_TESTS_DESCRIPTIONSERVER_H
#define ROUTERPROBEDEMO_TESTS_DESCRIPTIONSERVER_H

#include "kivo/exception.h"
#include "kivo/testsupport/scriptedserver.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace Kivo
{
namespace Samples
{
namespace Test
{

// Serves description paths of every kind, whatever query follows them, on
// an ephemeral port of address, one request at a time: /light.xml; /endless,
// whose chunked body goes on until the reader gives up (or 16 MB); /slow,
// whose body comes a byte every 100 ms, and /slowhead, whose head does;
// /held, answered 404 once release() is called (or after 10 s); 404 for
// anything else. Counts the requests it took.
class DescriptionServer
{
public:
    explicit DescriptionServer(const std::string& address)
        : _requests(0), _released(false),
          _server(address, [this](Kivo::Net::StreamSocket& connection, const std::atomic<bool>& stopping)
                  { serve(connection, stopping); })
    {
    }

    std::string url(const std::string& host, const std::string& path) const
    {
        return "http://" + host + ":" + std::to_string(_server.address().port()) + path;
    }
    int requests() const { return _requests; }
    void release() { _released = true; }

private:
    void serve(Kivo::Net::StreamSocket& connection, const std::atomic<bool>& stopping)
    {
        ++_requests;
        char buffer[4096];
        const std::string request(buffer,
                                  static_cast<std::size_t>(connection.receiveBytes(buffer, sizeof(buffer))));
        const std::string path =
            request.compare(0, 4, "GET ") == 0 ? request.substr(4, request.find_first_of(" ?", 4) - 4) : "";
        const auto send = [&](const std::string& text)
        { connection.sendBytes(text.data(), static_cast<int>(text.size())); };
        const std::string notFound =
            "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        if (path == "/light.xml")
        {
            const std::string body = "<root><device><deviceType>urn:x</deviceType></device></root>";
            send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                 "\r\nConnection: close\r\n\r\n" + body);
        }
        else if (path == "/endless")
        {
            send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n<root>\r\n");
            const std::string chunk = "2000\r\n" + std::string(0x2000, ' ') + "\r\n";
            for (std::size_t sent = 0; sent < (16u << 20) && !stopping; sent += chunk.size())
                send(chunk);
        }
        else if (path == "/slow" || path == "/slowhead")
        {
            send(path == "/slow" ? "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n<root>"
                                 : "HTTP/1.1 200 OK\r\nX-Slow: ");
            for (int i = 0; i < 994 && !stopping; ++i)
            {
                send(path == "/slow" ? " " : "x");
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        else if (path == "/held")
        {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!_released && !stopping && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            send(notFound);
        }
        else
            send(notFound);
    }

    std::atomic<int> _requests;
    std::atomic<bool> _released;
    Kivo::Test::ScriptedServer _server;
};

} // namespace Test
} // namespace Samples
} // namespace Kivo

#endif
