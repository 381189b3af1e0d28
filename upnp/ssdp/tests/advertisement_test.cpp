/*
 * Checks what an Advertisement makes of the arguments of its three constructors, which of them it
 * refuses, and when it counts as expired. The objects are built directly, with no responder or
 * socket, from the id and location defined first. The expiry tests wait in real time against
 * lifetimes of one second, and the last one also shifts the wall clock while advertisements are
 * alive.
 */
#include "kivo/exception.h"
#include "kivo/testsupport/steppedclock.h"
#include "kivo/thread.h"
#include "kivo/upnp/ssdp/advertisement.h"
#include "kivo/uuid.h"

#include <gtest/gtest.h>

using namespace Kivo;
using namespace Kivo::UPnP;
using namespace Kivo::UPnP::SSDP;

namespace
{

const UUID deviceId("5a3c1a32-0d2b-11ef-9a4e-3b9d2f5b7c01");
// Must spell the same UUID as deviceId: the tests build objects from the one and their expected
// names from the other.
const std::string deviceUuid = "uuid:5a3c1a32-0d2b-11ef-9a4e-3b9d2f5b7c01";
const std::string location = "http://192.168.0.2:8080/description.xml";

} // namespace

TEST(Advertisement, TypeConstructorBuildsRootDeviceAndDeviceAdvertisements)
{
    Advertisement::Ptr pRoot = new Advertisement(Advertisement::AD_ROOT_DEVICE, deviceId, location, 1800);
    EXPECT_EQ(Advertisement::AD_ROOT_DEVICE, pRoot->type());
    EXPECT_EQ("upnp:rootdevice", pRoot->notificationType().toString());
    EXPECT_EQ(deviceUuid + "::upnp:rootdevice", pRoot->uniqueServiceName().toString());
    EXPECT_EQ(location, pRoot->location());
    EXPECT_EQ(1800, pRoot->lifetime());
    EXPECT_TRUE(pRoot->attributes().empty());

    Advertisement::Ptr pDevice = new Advertisement(Advertisement::AD_DEVICE, deviceId, location, 1800);
    EXPECT_EQ(Advertisement::AD_DEVICE, pDevice->type());
    EXPECT_EQ(deviceUuid, pDevice->notificationType().toString());
    EXPECT_EQ(deviceUuid, pDevice->uniqueServiceName().toString());

    // Both of these types are named by a URN, which this constructor has no parameter for, so it
    // has to refuse them.
    for (Advertisement::Type type : {Advertisement::AD_DEVICE_TYPE, Advertisement::AD_SERVICE_TYPE})
    {
        try
        {
            Advertisement::Ptr p = new Advertisement(type, deviceId, location, 1800);
            // Unlike FAIL, this does not return, so the second type is still tried after a failure
            // on the first.
            ADD_FAILURE() << "type " << type << " accepted";
        }
        catch (const InvalidArgumentException& exc)
        {
            EXPECT_EQ("Advertisement type must be AD_ROOT_DEVICE or AD_DEVICE", exc.message());
        }
    }
}

TEST(Advertisement, TypeIsDerivedFromTheNotificationType)
{
    struct
    {
        std::string nt;
        std::string usn;
        Advertisement::Type type;
    } cases[] = {
        {"upnp:rootdevice", deviceUuid + "::upnp:rootdevice", Advertisement::AD_ROOT_DEVICE},
        {deviceUuid, deviceUuid, Advertisement::AD_DEVICE},
        {"urn:schemas-upnp-org:device:DimmableLight:1",
         deviceUuid + "::urn:schemas-upnp-org:device:DimmableLight:1", Advertisement::AD_DEVICE_TYPE},
        {"urn:schemas-upnp-org:service:SwitchPower:1",
         deviceUuid + "::urn:schemas-upnp-org:service:SwitchPower:1", Advertisement::AD_SERVICE_TYPE},
    };
    for (const auto& c : cases)
    {
        // The type is not passed in, so what type() reports here can only come from the text of
        // the notification type.
        Advertisement::Ptr p = new Advertisement(c.nt, c.usn, location, 100);
        EXPECT_EQ(c.type, p->type()) << c.nt;
        EXPECT_EQ(c.nt, p->notificationType().toString());
        EXPECT_EQ(c.usn, p->uniqueServiceName().toString());
    }

    URN serviceType(URN::URN_SERVICE, "SwitchPower", "1");
    // Given a URN, the constructor composes the USN itself: the device's uuid, two colons and the
    // URN's text.
    Advertisement::Ptr p = new Advertisement(deviceId, serviceType, location, 100);
    EXPECT_EQ(Advertisement::AD_SERVICE_TYPE, p->type());
    EXPECT_EQ(deviceUuid + "::urn:schemas-upnp-org:service:SwitchPower:1", p->uniqueServiceName().toString());
}

TEST(Advertisement, ServiceIdsAndBadTextsAreRefused)
{
    try
    {
        Advertisement::Ptr p =
            new Advertisement("urn:upnp-org:serviceId:SwitchPower", deviceUuid, location, 100);
        ADD_FAILURE() << "service id accepted";
    }
    catch (const InvalidArgumentException& exc)
    {
        EXPECT_EQ("Invalid notification type: urn:upnp-org:serviceId:SwitchPower", exc.message());
    }
    EXPECT_THROW(Advertisement::Ptr(new Advertisement("not a urn", deviceUuid, location, 100)), Exception);
    // The notification type is valid here; the USN is refused because it has no uuid part.
    EXPECT_THROW(Advertisement::Ptr(new Advertisement("upnp:rootdevice", "upnp:rootdevice", location, 100)),
                 Exception);
}

TEST(Advertisement, ExpiresAfterItsLifetimeSinceLastSeen)
{
    // A lifetime of 0 is over from the start, so no wait is needed.
    Advertisement::Ptr pNow = new Advertisement(Advertisement::AD_DEVICE, deviceId, location, 0);
    EXPECT_TRUE(pNow->expired());

    Advertisement::Ptr pLong = new Advertisement(Advertisement::AD_DEVICE, deviceId, location, 1800);
    EXPECT_FALSE(pLong->expired());

    Advertisement::Ptr pShort = new Advertisement(Advertisement::AD_DEVICE, deviceId, location, 1);
    Timestamp first = pShort->lastSeen();
    // Passes the lifetime of 1 s with a margin of 100 ms. renew() then moves lastSeen forward,
    // which starts the same lifetime afresh.
    Thread::sleep(1100);
    EXPECT_TRUE(pShort->expired());
    pShort->renew();
    EXPECT_FALSE(pShort->expired());
    EXPECT_GT(pShort->lastSeen(), first);
}

TEST(Advertisement, AStepOfTheWallClockNeitherEndsNorProlongsItsLifetime)
{
    Advertisement::Ptr pLong = new Advertisement(Advertisement::AD_ROOT_DEVICE, deviceId, location, 1800);
    Advertisement::Ptr pShort = new Advertisement(Advertisement::AD_ROOT_DEVICE, deviceId, location, 1);
    {
        // The step is in microseconds, so this is an hour ahead: more than the 1800 s lifetime,
        // which would look over if it were measured by the wall clock. The block ends this step
        // before the next one begins.
        Kivo::Test::WallClockStep stepped(3600LL * 1000000);
        EXPECT_FALSE(pLong->expired());
    }
    // An hour back would leave the short lifetime looking unspent for another hour, yet 1.1 s of
    // real time must end it.
    Kivo::Test::WallClockStep stepped(-3600LL * 1000000);
    Thread::sleep(1100);
    EXPECT_TRUE(pShort->expired());
}
