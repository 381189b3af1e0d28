// How the control points read the description an advertisement names: only
// from the advertising host, only over http, at most 1 MB.

#include "kivo/exception.h"
#include "kivo/samples/descriptionfetch.h"
#include "kivo/testsupport/scriptedserver.h"
#include "kivo/upnp/ssdp/advertisement.h"
#include "kivo/uuid.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace
{

// Serves /light.xml, answers 404 for anything else but /endless, whose
// chunked body goes on until the reader gives up (or 16 MB), /slow, whose
// body comes a byte every 100 ms, and /slowhead, whose head does. Counts
// the requests it took.
class DescriptionServer
{
public:
    DescriptionServer()
        : _requests(0),
          _server("127.0.0.1", [this](Kivo::Net::StreamSocket& connection, const std::atomic<bool>& stopping)
                  { serve(connection, stopping); })
    {
    }

    std::string url(const std::string& host, const std::string& path) const
    {
        return "http://" + host + ":" + std::to_string(_server.address().port()) + path;
    }
    int requests() const { return _requests; }

private:
    void serve(Kivo::Net::StreamSocket& connection, const std::atomic<bool>& stopping)
    {
        ++_requests;
        char buffer[4096];
        const std::string request(buffer,
                                  static_cast<std::size_t>(connection.receiveBytes(buffer, sizeof(buffer))));
        const auto send = [&](const std::string& text)
        { connection.sendBytes(text.data(), static_cast<int>(text.size())); };
        if (request.find("GET /light.xml ") == 0)
        {
            const std::string body = "<root><device><deviceType>urn:x</deviceType></device></root>";
            send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                 "\r\nConnection: close\r\n\r\n" + body);
        }
        else if (request.find("GET /endless ") == 0)
        {
            send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n<root>\r\n");
            const std::string chunk = "2000\r\n" + std::string(0x2000, ' ') + "\r\n";
            for (std::size_t sent = 0; sent < (16u << 20) && !stopping; sent += chunk.size())
                send(chunk);
        }
        else if (request.find("GET /slow ") == 0)
        {
            send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n<root>");
            for (int i = 0; i < 994 && !stopping; ++i)
            {
                send(" ");
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        else if (request.find("GET /slowhead ") == 0)
        {
            send("HTTP/1.1 200 OK\r\nX-Slow: ");
            for (int i = 0; i < 994 && !stopping; ++i)
            {
                send("x");
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        else
            send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }

    std::atomic<int> _requests;
    Kivo::Test::ScriptedServer _server;
};

TEST(DescriptionFetch, OnlyFromTheAdvertisingHostAndBounded)
{
    struct Case
    {
        std::string host; // in the location
        std::string path;
        std::string failure; // "" for a description read
        int requests;        // that reached the server
    };
    const std::vector<Case> cases{
        {"127.0.0.1", "/light.xml", "", 1},
        // Another host than the sender, even this one by another address.
        {"127.0.0.2", "/light.xml", "does not name the advertising host 127.0.0.1", 0},
        {"localhost", "/light.xml", "does not name the advertising host 127.0.0.1", 0},
        {"127.0.0.1", "/missing", "Description not served: 404", 1},
        {"127.0.0.1", "/endless", "Description larger than 1 MB", 1},
        {"127.0.0.1", "/slow", "Description not read in time", 1},
        {"127.0.0.1", "/slowhead", "Description not read in time", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.host + c.path);
        DescriptionServer server;
        Kivo::UPnP::SSDP::Advertisement::Ptr pAdvertisement = new Kivo::UPnP::SSDP::Advertisement(
            Kivo::UPnP::SSDP::Advertisement::AD_ROOT_DEVICE,
            Kivo::UUID("0b7a3c9e-1d2f-4e5a-8b6c-7d8e9f0a1b2c"), server.url(c.host, c.path), 60);
        pAdvertisement->attributes().set("HOST", "127.0.0.1:1900");
        std::string failure;
        try
        {
            EXPECT_EQ("urn:x",
                      Kivo::Samples::fetchDescription(*pAdvertisement)->getString("device.deviceType"));
        }
        catch (const Kivo::Exception& exc)
        {
            failure = exc.displayText();
        }
        if (c.failure.empty())
            EXPECT_EQ("", failure);
        else
            EXPECT_NE(std::string::npos, failure.find(c.failure)) << failure;
        EXPECT_EQ(c.requests, server.requests());
    }

    // Nor over another scheme.
    Kivo::UPnP::SSDP::Advertisement::Ptr pOther = new Kivo::UPnP::SSDP::Advertisement(
        Kivo::UPnP::SSDP::Advertisement::AD_ROOT_DEVICE, Kivo::UUID("0b7a3c9e-1d2f-4e5a-8b6c-7d8e9f0a1b2c"),
        "file:///etc/passwd", 60);
    pOther->attributes().set("HOST", "127.0.0.1:1900");
    EXPECT_THROW(Kivo::Samples::fetchDescription(*pOther), Kivo::IOException);
}

} // namespace
