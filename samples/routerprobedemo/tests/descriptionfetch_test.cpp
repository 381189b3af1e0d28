// How the control points read the description an advertisement names: only
// from the advertising host, only over http, at most 1 MB.

#include "descriptionserver.h"

#include "kivo/exception.h"
#include "kivo/samples/descriptionfetch.h"
#include "kivo/upnp/ssdp/advertisement.h"
#include "kivo/uuid.h"

#include <gtest/gtest.h>

#include <string>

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

} // namespace
