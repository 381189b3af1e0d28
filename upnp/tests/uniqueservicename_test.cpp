/*
 * Checks how UniqueServiceName turns text into a UUID and a URN, and back. Two table-driven tests
 * feed in texts: one compares the parsed parts and the rendered name, the other expects an
 * exception with a given message. The last test goes the opposite way, from a UUID object and an
 * optional URN to text.
 */
#include "kivo/upnp/uniqueservicename.h"

#include "kivo/testsupport/expectthrows.h"

#include "kivo/exception.h"
#include "kivo/uuid.h"

#include <gtest/gtest.h>

using namespace Kivo;
using namespace Kivo::UPnP;

TEST(UniqueServiceName, ParsesEveryAdvertisedForm)
{
    const struct
    {
        const char* text;
        const char* uuid;
        // Without a second part, and for empty text too, the type is URN_ROOT_DEVICE with an empty
        // URN text, so the type alone does not show that upnp:rootdevice was given.
        URN::Type urnType;
        const char* urn;
        // Can differ from the input: in UUID:Id::URN:Schemas-Example-Com:SERVICE:Tuner:2 the
        // prefixes, the domain and the word SERVICE become lower case, while Id and Tuner keep
        // their case.
        const char* canonical;
    } rows[] = {
        {"uuid:2fac1234-31f8-11b4-a222-08002b34c003", "2fac1234-31f8-11b4-a222-08002b34c003",
         URN::URN_ROOT_DEVICE, "", "uuid:2fac1234-31f8-11b4-a222-08002b34c003"},
        {"uuid:id::upnp:rootdevice", "id", URN::URN_ROOT_DEVICE, "upnp:rootdevice",
         "uuid:id::upnp:rootdevice"},
        {"uuid:id::urn:schemas-upnp-org:device:DimmableLight:1", "id", URN::URN_DEVICE,
         "urn:schemas-upnp-org:device:DimmableLight:1",
         "uuid:id::urn:schemas-upnp-org:device:DimmableLight:1"},
        {"uuid:id::urn:schemas-upnp-org:service:Dimming:1", "id", URN::URN_SERVICE,
         "urn:schemas-upnp-org:service:Dimming:1", "uuid:id::urn:schemas-upnp-org:service:Dimming:1"},
        {"UUID:Id::URN:Schemas-Example-Com:SERVICE:Tuner:2", "Id", URN::URN_SERVICE,
         "urn:schemas-example-com:service:Tuner:2", "uuid:Id::urn:schemas-example-com:service:Tuner:2"},
        {"uuid:id::uuid:other", "id", URN::URN_UUID, "uuid:other", "uuid:id::uuid:other"},
        {"", "", URN::URN_ROOT_DEVICE, "", ""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        const UniqueServiceName usn(row.text);
        EXPECT_EQ(row.uuid, usn.uuid());
        EXPECT_EQ(row.urnType, usn.urn().type());
        EXPECT_EQ(row.urn, usn.urn().toString());
        EXPECT_EQ(row.canonical, usn.toString());
        // Parsing the rendered name again must change nothing.
        EXPECT_EQ(row.canonical, UniqueServiceName(usn.toString()).toString());
    }
}

TEST(UniqueServiceName, RefusesMalformedTexts)
{
    const struct
    {
        const char* text;
        // A bad second part is quoted alone, as urn:a:device for uuid:x::urn:a:device, whereas a
        // wrong first part is reported with the full text.
        const char* message;
    } rows[] = {
        {"upnp:rootdevice", "Must be a UUID URN: upnp:rootdevice"},
        {"urn:schemas-upnp-org:device:X:1", "Must be a UUID URN: urn:schemas-upnp-org:device:X:1"},
        {"uuid:", "Not a valid URN: uuid:"},
        {"id", "Not a valid URN: id"},
        {"uuid:x::", "Not a valid URN"},
        {"::upnp:rootdevice", "Not a valid URN"},
        {"uuid:x::urn:a:device", "Incomplete URN: urn:a:device"},
        {"uuid:x::urn:a:thing:b", "URN must contain 'device' or 'service': urn:a:thing:b"},
        {"upnp:rootdevice::urn:a:device:b:1", "First URN must be a UUID: upnp:rootdevice::urn:a:device:b:1"},
        {"urn:a:device:b:1::upnp:rootdevice", "First URN must be a UUID: urn:a:device:b:1::upnp:rootdevice"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        Kivo::Test::expectThrows<InvalidArgumentException>([&] { UniqueServiceName usn(row.text); },
                                                           row.message);
    }
    // A version that is not a number raises another type, so this case stays out of the table,
    // whose loop expects InvalidArgumentException.
    EXPECT_THROW(UniqueServiceName("uuid:x::urn:a:device:b:y"), SyntaxException);
}

TEST(UniqueServiceName, BuildsFromAUUID)
{
    const UUID uuid("2fac1234-31f8-11b4-a222-08002b34c003");

    const UniqueServiceName device(uuid);
    EXPECT_EQ("2fac1234-31f8-11b4-a222-08002b34c003", device.uuid());
    EXPECT_TRUE(device.urn().empty());
    EXPECT_EQ("uuid:2fac1234-31f8-11b4-a222-08002b34c003", device.toString());

    // No domain is passed here; the URN fills in schemas-upnp-org.
    UniqueServiceName service(uuid, URN(URN::URN_SERVICE, "Dimming", "1"));
    EXPECT_EQ("uuid:2fac1234-31f8-11b4-a222-08002b34c003::urn:schemas-upnp-org:service:Dimming:1",
              service.toString());

    // Assigning an empty name must clear both parts and leave no bare uuid: prefix.
    service = UniqueServiceName();
    EXPECT_EQ("", service.uuid());
    EXPECT_EQ("", service.toString());
}
