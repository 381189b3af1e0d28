// How the control points read the description an advertisement names: only
// from the advertising host, only over http, at most 1 MB.

#include "descriptionserver.h"

#include "kivo/exception.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/streamsocket.h"
#include "kivo/samples/descriptionfetch.h"
#include "kivo/samples/devicedescription.h"
#include "kivo/upnp/ssdp/advertisement.h"
#include "kivo/uuid.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Kivo::Samples::Test::DescriptionServer;

namespace
{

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
        DescriptionServer server("127.0.0.1");
        Kivo::UPnP::SSDP::Advertisement::Ptr pAdvertisement = new Kivo::UPnP::SSDP::Advertisement(
            Kivo::UPnP::SSDP::Advertisement::AD_ROOT_DEVICE,
            Kivo::UUID("0b7a3c9e-1d2f-4e5a-8b6c-7d8e9f0a1b2c"), server.url(c.host, c.path), 60);
        pAdvertisement->attributes().set("HOST", "127.0.0.1:1900");
        std::string failure;
        try
        {
            EXPECT_EQ("urn:x", Kivo::Samples::fetchDescription(*pAdvertisement).deviceType());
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

// A description is data: its values are the text they hold, whatever
// looks like a reference in them, and its URLs count only where they
// resolve to the host and scheme that served it.
TEST(DeviceDescription, ReadAsDataWithURLsOnlyOnTheServingHost)
{
    const Kivo::URI location("http://198.18.0.1:8000/desc/light.xml");
    const auto service = [](const std::string& type, const std::string& scpd, const std::string& control,
                            const std::string& event)
    {
        return "<service><serviceType>" + type + "</serviceType><SCPDURL>" + scpd + "</SCPDURL><controlURL>" +
               control + "</controlURL><eventSubURL>" + event + "</eventSubURL></service>";
    };
    const auto root =
        [](const std::string& urlBase, const std::string& services, const std::string& more = "")
    {
        return "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\">" + urlBase +
               "<device><deviceType>urn:x</deviceType><serviceList>" + services + "</serviceList>" + more +
               "</device></root>";
    };
    const std::string good = service("urn:a", "/a.xml", "ctl/a", "/evt/a");
    struct Case
    {
        std::string name;
        std::string document;
        std::string base;
        // The control URL of each service taken.
        std::vector<std::string> controls;
        // Text each refusal holds.
        std::vector<std::string> refusals;
    };
    const std::vector<Case> cases{
        {"relative URLs without URLBase",
         root("", good),
         location.toString(),
         {"http://198.18.0.1:8000/desc/ctl/a"},
         {}},
        {"URLBase on the same host, another port",
         root("<URLBase>http://198.18.0.1:9000/</URLBase>", good),
         "http://198.18.0.1:9000/",
         {"http://198.18.0.1:9000/ctl/a"},
         {}},
        {"URLBase on loopback",
         root("<URLBase>http://127.0.0.1:9000/</URLBase>", good),
         location.toString(),
         {"http://198.18.0.1:8000/desc/ctl/a"},
         {"URLBase http://127.0.0.1:9000/ is not on the host that served the description "
          "(http://198.18.0.1)"}},
        {"URLBase of another scheme",
         root("<URLBase>file:///etc/</URLBase>", good),
         location.toString(),
         {"http://198.18.0.1:8000/desc/ctl/a"},
         {"URLBase file:///etc/ is not on the host"}},
        {"URLs on other hosts",
         root("", service("urn:c", "/c.xml", "http://127.0.0.1:5000/c", "/e") +
                      service("urn:e", "/e.xml", "/c", "http://10.1.2.3/e") +
                      service("urn:s", "http://localhost/s.xml", "/c", "/e") +
                      service("urn:h", "/h.xml", "https://198.18.0.1/c", "/e") + good),
         location.toString(),
         {"http://198.18.0.1:8000/desc/ctl/a"},
         {"Service urn:c refused: its controlURL http://127.0.0.1:5000/c is not on the host",
          "Service urn:e refused: its eventSubURL http://10.1.2.3/e is not on the host",
          "Service urn:s refused: its SCPDURL http://localhost/s.xml is not on the host",
          "Service urn:h refused: its controlURL https://198.18.0.1/c is not on the host"}},
        // What the description says is logged: its line breaks are escaped
        // and a long text is cut, with its whole length.
        {"a service type with a line break, too long",
         root("",
              service("urn:c&#10;forged" + std::string(300, 'x'), "/c.xml", "http://127.0.0.1:5000/c", "/e") +
                  good),
         location.toString(),
         {"http://198.18.0.1:8000/desc/ctl/a"},
         {"Service urn:c\\nforged" + std::string(244, 'x') + "...[312 bytes] refused: its controlURL"}},
        // Embedded devices' services follow the root device's, depth first.
        {"embedded devices",
         root("", good,
              "<deviceList><device><deviceType>urn:y</deviceType><serviceList>" +
                  service("urn:b", "/b.xml", "/ctl/b", "/evt/b") +
                  "</serviceList><deviceList><device><serviceList>" +
                  service("urn:d", "/d.xml", "/ctl/d", "/evt/d") +
                  "</serviceList></device></deviceList></device></deviceList>"),
         location.toString(),
         {"http://198.18.0.1:8000/desc/ctl/a", "http://198.18.0.1:8000/ctl/b",
          "http://198.18.0.1:8000/ctl/d"},
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Kivo::Samples::DeviceDescription description(c.document, location);
        EXPECT_EQ(c.base, description.base().toString());
        std::vector<std::string> controls;
        for (const Kivo::Samples::DescribedService& taken : description.services())
            controls.push_back(taken.controlURI.toString());
        EXPECT_EQ(c.controls, controls);
        ASSERT_EQ(c.refusals.size(), description.refusals().size());
        for (std::size_t i = 0; i < c.refusals.size(); ++i)
            EXPECT_NE(std::string::npos, description.refusals()[i].find(c.refusals[i]))
                << description.refusals()[i];
    }
    const Kivo::Samples::DeviceDescription embedded(cases.back().document, location);
    EXPECT_FALSE(embedded.services()[0].embedded);
    EXPECT_TRUE(embedded.services()[1].embedded);
    EXPECT_EQ("http://198.18.0.1:8000/evt/b", embedded.services()[1].eventURI.toString());

    // References in the shape a configuration expands stay as written:
    // ten elements of ten references each to the one before, 132 KB that
    // would expand into gigabytes, and the values that name them.
    std::string bomb = "<a0>" + std::string(1000, 'x') + "</a0>";
    for (int level = 1; level < 10; ++level)
    {
        std::string references;
        for (int i = 0; i < 10; ++i)
            references += "${device.a" + std::to_string(level - 1) + "}";
        bomb += "<a" + std::to_string(level) + ">" + references + "</a" + std::to_string(level) + ">";
    }
    bomb += std::string(130000, ' ');
    const std::string literal = "${device.a9}";
    const Kivo::Samples::DeviceDescription references(
        "<root><device><deviceType>" + literal + "</deviceType>" + bomb + "<serviceList>" +
            service(literal, "/s.xml", "/" + literal, "/e") + "</serviceList></device></root>",
        location);
    EXPECT_EQ(literal, references.deviceType());
    ASSERT_EQ(1u, references.services().size());
    EXPECT_EQ(literal, references.services()[0].serviceType);
    EXPECT_EQ("/" + literal, references.services()[0].controlURI.getPath());

    EXPECT_THROW(Kivo::Samples::DeviceDescription("<root><device>", location), Kivo::Exception);
    EXPECT_THROW(Kivo::Samples::DeviceDescription("<root/>", location), Kivo::DataFormatException);
}

Kivo::UPnP::SSDP::Advertisement::Ptr advertisementFrom(const std::string& host, const std::string& location)
{
    Kivo::UPnP::SSDP::Advertisement::Ptr pAdvertisement =
        new Kivo::UPnP::SSDP::Advertisement(Kivo::UPnP::SSDP::Advertisement::AD_ROOT_DEVICE,
                                            Kivo::UUID("0b7a3c9e-1d2f-4e5a-8b6c-7d8e9f0a1b2c"), location, 60);
    pAdvertisement->attributes().set("HOST", host + ":1900");
    return pAdvertisement;
}

// A location is pending once, a host has a few places: a flood of locations
// from one host is dropped, a second device of a host and other hosts'
// devices are fetched, and a location is fetched anew once its fetch ended.
TEST(DescriptionFetchQueue, EachLocationOnceAndAFewPlacesPerHost)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    std::vector<std::string> fetched;
    Kivo::Samples::DescriptionFetchQueue queue(
        [&](const Kivo::UPnP::SSDP::Advertisement& advertisement, const std::atomic<bool>&)
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return released; });
            fetched.push_back(advertisement.location());
            changed.notify_all();
        });
    const std::size_t places = Kivo::Samples::DescriptionFetchQueue::MAX_PENDING_PER_HOST;
    const std::string a = "http://10.0.0.1:8000/";
    EXPECT_TRUE(queue.add(advertisementFrom("10.0.0.1", a + "one.xml")));
    EXPECT_FALSE(queue.add(advertisementFrom("10.0.0.1", a + "one.xml")));
    for (std::size_t i = 1; i < places; ++i)
        EXPECT_TRUE(queue.add(advertisementFrom("10.0.0.1", a + std::to_string(i) + ".xml")));
    EXPECT_FALSE(queue.add(advertisementFrom("10.0.0.1", a + "more.xml")));
    EXPECT_TRUE(queue.add(advertisementFrom("10.0.0.2", "http://10.0.0.2:8000/one.xml")));
    {
        std::unique_lock<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
        ASSERT_TRUE(
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return fetched.size() == places + 1; }));
    }
    // The task that ran the last fetch frees its places as it ends.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!queue.add(advertisementFrom("10.0.0.1", a + "one.xml")) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return fetched.size() == places + 2; }));
    EXPECT_EQ(a + "one.xml", fetched.back());
}

} // namespace

namespace
{

// The fetches run on the queue's threads, several hosts at once but one
// fetch per host at a time, no more hosts pending than the cap, and stop()
// has the fetches under way end and waits for them.
TEST(DescriptionFetchQueue, HostsTakeTurnsOnThreadsOfTheirOwnWithinACap)
{
    using Queue = Kivo::Samples::DescriptionFetchQueue;
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    std::map<std::string, int> runningPerHost;
    int running = 0;
    int mostRunning = 0;
    int mostOfOneHost = 0;
    int fetched = 0;
    Queue queue(
        [&](const Kivo::UPnP::SSDP::Advertisement& advertisement, const std::atomic<bool>& cancelled)
        {
            const std::string host = Kivo::Samples::advertisingHost(advertisement);
            std::unique_lock<std::mutex> lock(mutex);
            ++running;
            mostRunning = std::max(mostRunning, running);
            mostOfOneHost = std::max(mostOfOneHost, ++runningPerHost[host]);
            changed.notify_all();
            // The flag is looked at as a fetch looks at it: now and then.
            while (!released && !cancelled)
                changed.wait_for(lock, std::chrono::milliseconds(10));
            --running;
            --runningPerHost[host];
            ++fetched;
            changed.notify_all();
        });
    // One host's four devices, then hosts up to the cap; a host more is
    // dropped while they are pending.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(queue.add(advertisementFrom("10.0.0.1", "http://10.0.0.1/" + std::to_string(i))));
    for (std::size_t i = 2; i <= Queue::MAX_PENDING_HOSTS; ++i)
    {
        const std::string host = "10.0.0." + std::to_string(i);
        EXPECT_TRUE(queue.add(advertisementFrom(host, "http://" + host + "/d.xml")));
    }
    EXPECT_FALSE(queue.add(advertisementFrom("10.0.1.1", "http://10.0.1.1/d.xml")));
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10),
                                     [&] { return running == static_cast<int>(Queue::FETCH_THREADS); }));
        released = true;
        changed.notify_all();
        const int all = static_cast<int>(4 + Queue::MAX_PENDING_HOSTS - 1);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return fetched == all; }));
        EXPECT_EQ(static_cast<int>(Queue::FETCH_THREADS), mostRunning);
        EXPECT_EQ(1, mostOfOneHost);
        released = false;
    }
    // Places are free again once the fetches have ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!queue.add(advertisementFrom("10.0.1.1", "http://10.0.1.1/d.xml")) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return running == 1; }));
    }
    const auto stopping = std::chrono::steady_clock::now();
    queue.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(1));
    EXPECT_EQ(0, running);
    EXPECT_FALSE(queue.add(advertisementFrom("10.0.1.2", "http://10.0.1.2/d.xml")));
}

// A fetch waiting for a host that does not answer its connection ends at
// the short connect time-out, and at once when cancelled.
TEST(DescriptionFetch, AHostThatNeverAnswersCostsTheConnectTimeoutAtMost)
{
    // A listener whose backlog is full drops further connection requests
    // unanswered, as an address nobody has leaves them.
    Kivo::Net::ServerSocket listener(Kivo::Net::SocketAddress("127.0.0.1", 0), 1);
    std::vector<Kivo::Net::StreamSocket> filling(4);
    for (Kivo::Net::StreamSocket& socket : filling)
        socket.connectNB(listener.address());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto advertisement =
        advertisementFrom("127.0.0.1", "http://" + listener.address().toString() + "/d.xml");
    std::atomic<bool> cancelled(false);
    for (const bool cancel : {false, true})
    {
        SCOPED_TRACE(cancel ? "cancelled" : "not cancelled");
        std::thread canceller;
        if (cancel)
            canceller = std::thread(
                [&]
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    cancelled = true;
                });
        const auto started = std::chrono::steady_clock::now();
        std::string failure;
        try
        {
            Kivo::Samples::fetchDescription(*advertisement, &cancelled);
        }
        catch (const Kivo::Exception& exc)
        {
            failure = exc.displayText();
        }
        const auto took = std::chrono::steady_clock::now() - started;
        if (canceller.joinable())
            canceller.join();
        EXPECT_NE(std::string::npos, failure.find(cancel ? "cancelled" : "not reached in time")) << failure;
        const auto connectTimeout =
            std::chrono::milliseconds(Kivo::Samples::DESCRIPTION_CONNECT_TIMEOUT.totalMilliseconds());
        if (cancel)
            EXPECT_LT(took, std::chrono::milliseconds(800));
        else
        {
            EXPECT_GE(took, connectTimeout);
            EXPECT_LT(took, connectTimeout + std::chrono::milliseconds(800));
        }
    }
}

} // namespace
