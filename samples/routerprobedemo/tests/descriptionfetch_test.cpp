// How the control points read the description an advertisement names: only
// from the advertising host, only over http, at most 1 MB.

#include "descriptionserver.h"

#include "kivo/exception.h"
#include "kivo/samples/descriptionfetch.h"
#include "kivo/upnp/ssdp/advertisement.h"
#include "kivo/util/timer.h"
#include "kivo/uuid.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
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
    Kivo::Util::Timer timer;
    Kivo::Samples::DescriptionFetchQueue queue(timer,
                                               [&](const Kivo::UPnP::SSDP::Advertisement& advertisement)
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
