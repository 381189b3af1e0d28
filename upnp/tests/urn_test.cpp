/*
 * Checks how URN values are parsed, built, written back as text, matched by version and compared.
 * The larger tests are tables of rows run through one loop, with the row's text put into the
 * failure trace, so a new case is normally just a new row. Parsing and construction share one
 * helper that compares a URN's accessors with an expected record; the refusal tests check the
 * exception type and, where the table gives one, the message. The tests share no state and can run
 * in any order.
 */
#include "kivo/upnp/urn.h"

#include "kivo/testsupport/expectthrows.h"

#include "kivo/exception.h"
#include "kivo/uuid.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

using namespace Kivo;
using namespace Kivo::UPnP;

namespace
{

// What a URN must report, in the order the rows spell it out. The record is an aggregate filled by
// position, so adding or moving a member means editing the brace lists in both the parsing test
// and the constructor test.
struct Fields
{
    URN::Type type;
    const char* scheme;
    const char* uuid;
    const char* domain;
    const char* name;
    const char* version;
    int majorVersion;
    int minorVersion;
    // The expected toString() result. It can differ from the parsed input: "UUID:AbC" must come
    // back as "uuid:AbC".
    const char* text;
};

// The checks are non-fatal, so one run shows every field that differs. The context string goes
// into the trace because a failure inside this helper would otherwise not tell which row or call
// it came from.
void expectFields(const Fields& expected, const URN& urn, const std::string& context)
{
    SCOPED_TRACE(context);
    EXPECT_EQ(expected.type, urn.type());
    EXPECT_EQ(expected.scheme, urn.scheme());
    EXPECT_EQ(expected.uuid, urn.uuid());
    EXPECT_EQ(expected.domain, urn.domain());
    EXPECT_EQ(expected.name, urn.name());
    EXPECT_EQ(expected.version, urn.version());
    EXPECT_EQ(expected.majorVersion, urn.majorVersion());
    EXPECT_EQ(expected.minorVersion, urn.minorVersion());
    EXPECT_EQ(expected.text, urn.toString());
    // Emptiness is tied to the scheme and not to the type: a default URN already reports
    // URN_ROOT_DEVICE, the same type as a real "upnp:rootdevice", and only the missing scheme
    // tells them apart.
    EXPECT_EQ(expected.scheme[0] == '\0', urn.empty());
}

} // namespace

// The rows fix which parts fold to lower case: scheme, domain and the device or service keyword
// do, while id, name and version keep their spelling. "URN:Schemas-UPnP-Org:DEVICE:MediaServer:1"
// therefore becomes "urn:schemas-upnp-org:device:MediaServer:1". The version text is kept verbatim
// beside its numbers, so " 2 . 5 " stays as written but yields 2 and 5, and "1." yields 1 and 0.
TEST(URN, ParsesEveryFormIntoItsCanonicalText)
{
    const struct
    {
        const char* text;
        Fields expected;
    } rows[] = {
        // Device instances; the id keeps its case, further parts are no part of it.
        {"uuid:2fac1234-31f8-11b4-a222-08002b34c003",
         {URN::URN_UUID, "uuid", "2fac1234-31f8-11b4-a222-08002b34c003", "", "", "", 0, 0,
          "uuid:2fac1234-31f8-11b4-a222-08002b34c003"}},
        {"UUID:AbC", {URN::URN_UUID, "uuid", "AbC", "", "", "", 0, 0, "uuid:AbC"}},
        {"uuid:a:b", {URN::URN_UUID, "uuid", "a", "", "", "", 0, 0, "uuid:a"}},
        // The root device.
        {"upnp:rootdevice",
         {URN::URN_ROOT_DEVICE, "upnp", "", "", "rootdevice", "", 0, 0, "upnp:rootdevice"}},
        {"UPNP:ROOTDEVICE",
         {URN::URN_ROOT_DEVICE, "upnp", "", "", "rootdevice", "", 0, 0, "upnp:rootdevice"}},
        // Standard and vendor device and service types.
        {"urn:schemas-upnp-org:device:MediaServer:1",
         {URN::URN_DEVICE, "urn", "", "schemas-upnp-org", "MediaServer", "1", 1, 0,
          "urn:schemas-upnp-org:device:MediaServer:1"}},
        {"URN:Schemas-UPnP-Org:DEVICE:MediaServer:1",
         {URN::URN_DEVICE, "urn", "", "schemas-upnp-org", "MediaServer", "1", 1, 0,
          "urn:schemas-upnp-org:device:MediaServer:1"}},
        {"urn:schemas-upnp-org:service:SwitchPower:1.2",
         {URN::URN_SERVICE, "urn", "", "schemas-upnp-org", "SwitchPower", "1.2", 1, 2,
          "urn:schemas-upnp-org:service:SwitchPower:1.2"}},
        {"urn:Schemas-Example-COM:Service:Tuner:3",
         {URN::URN_SERVICE, "urn", "", "schemas-example-com", "Tuner", "3", 3, 0,
          "urn:schemas-example-com:service:Tuner:3"}},
        {"urn:schemas-upnp-org:device:X",
         {URN::URN_DEVICE, "urn", "", "schemas-upnp-org", "X", "", 0, 0, "urn:schemas-upnp-org:device:X"}},
        {"urn:schemas-upnp-org:device:X:1:extra",
         {URN::URN_DEVICE, "urn", "", "schemas-upnp-org", "X", "1", 1, 0, "urn:schemas-upnp-org:device:X:1"}},
        // An empty version is none: the text parses back to the same URN.
        {"urn:a:service:b::", {URN::URN_SERVICE, "urn", "", "a", "b", "", 0, 0, "urn:a:service:b"}},
        {"urn:upnp-org:service:b::",
         {URN::URN_SERVICEID, "urn", "", "upnp-org", "b", "", 0, 0, "urn:upnp-org:serviceId:b"}},
        {"urn:a:service:b:1.", {URN::URN_SERVICE, "urn", "", "a", "b", "1.", 1, 0, "urn:a:service:b:1."}},
        {"urn:a:service:b: 2 . 5 ",
         {URN::URN_SERVICE, "urn", "", "a", "b", " 2 . 5 ", 2, 5, "urn:a:service:b: 2 . 5 "}},
        // Service ids: only the exact upnp-org domain, whatever the keyword says.
        {"urn:upnp-org:serviceId:SwitchPower",
         {URN::URN_SERVICEID, "urn", "", "upnp-org", "SwitchPower", "", 0, 0,
          "urn:upnp-org:serviceId:SwitchPower"}},
        {"urn:upnp-org:device:X",
         {URN::URN_SERVICEID, "urn", "", "upnp-org", "X", "", 0, 0, "urn:upnp-org:serviceId:X"}},
    };
    for (const auto& row : rows)
    {
        expectFields(row.expected, URN(row.text), row.text);
        // The canonical text names the same URN.
        expectFields(row.expected, URN(URN(row.text).toString()), std::string("text of ") + row.text);
    }
}

TEST(URN, RefusesMalformedTexts)
{
    const struct
    {
        const char* text;
        // The messages carry the whole offending text, except for a version with too many parts,
        // where only the version string is quoted.
        const char* message;
    } rows[] = {
        {"", "Not a valid URN"},
        {"uuid", "Not a valid URN: uuid"},
        {"uuid:", "Not a valid URN: uuid:"},
        // An empty id would be written "uuid:".
        {"uuid::x", "Not a valid URN: uuid::x"},
        {"upnp:other", "Unsupported scheme in URN: upnp:other"},
        {"http:x", "Unsupported scheme in URN: http:x"},
        {":urn:a:device:b", "Unsupported scheme in URN: :urn:a:device:b"},
        {"urn:a", "Incomplete URN: urn:a"},
        {"urn:a:device", "Incomplete URN: urn:a:device"},
        {"urn:a:device:", "Incomplete URN: urn:a:device:"},
        {"urn:upnp-org:serviceId:", "Incomplete URN: urn:upnp-org:serviceId:"},
        // An empty domain or name would drop out of the canonical text.
        {"urn::device:X:1", "Incomplete URN: urn::device:X:1"},
        {"urn:a:device::1", "Incomplete URN: urn:a:device::1"},
        {"urn:upnp-org:serviceId::", "Incomplete URN: urn:upnp-org:serviceId::"},
        {"urn:a:thing:b:1", "URN must contain 'device' or 'service': urn:a:thing:b:1"},
        {"urn:UPnP-org:serviceId:SwitchPower",
         "URN must contain 'device' or 'service': urn:UPnP-org:serviceId:SwitchPower"},
        {"urn:upnp-org:serviceId:X:1", "URN must contain 'device' or 'service': urn:upnp-org:serviceId:X:1"},
        {"urn:example-com:serviceId:X",
         "URN must contain 'device' or 'service': urn:example-com:serviceId:X"},
        {"urn:a:service:b:1.2.3", "Invalid version string: 1.2.3"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        Kivo::Test::expectThrows<InvalidArgumentException>([&] { URN urn(row.text); }, row.message);
        // The string form of matches() has to parse its argument and fail just as the constructor
        // does. The receiver is a default URN, so an early "no match" on an empty receiver would
        // be caught here.
        Kivo::Test::expectThrows<InvalidArgumentException>([&] { URN().matches(row.text); }, row.message);
    }

    // A version whose parts are not numbers fails with a different exception type than one with
    // the wrong shape: "1.x" is a SyntaxException, "1.2.3" an InvalidArgumentException. The last
    // text has a number too large for an int.
    for (const char* text : {"urn:a:service:b:x", "urn:a:service:b:1.x", "urn:a:service:b:99999999999"})
    {
        SCOPED_TRACE(text);
        // The variable needs its name: the statement "URN(text);" would declare a default URN
        // called text, parse nothing and throw nothing.
        EXPECT_THROW(URN urn(text), SyntaxException);
    }
}

TEST(URN, AssignmentFromABadTextLeavesTheTargetUnchanged)
{
    URN urn("urn:a:device:b:1");
    EXPECT_THROW(urn = "urn:a:device", InvalidArgumentException);
    // This text fails only at its version, after domain and name have been read, so it would
    // expose an assignment that writes fields into the target as it goes.
    EXPECT_THROW(urn = "urn:a:device:b:x", SyntaxException);
    EXPECT_EQ("urn:a:device:b:1", urn.toString());
    EXPECT_EQ(1, urn.majorVersion());

    urn = "upnp:rootdevice";
    EXPECT_EQ(URN::URN_ROOT_DEVICE, urn.type());
    // The domain "a" of the previous value must not survive the change to a form that has no
    // domain.
    EXPECT_EQ("", urn.domain());

    URN other("urn:schemas-upnp-org:service:Dimming:1");
    urn = other;
    EXPECT_EQ(other, urn);
    EXPECT_EQ("Dimming", urn.name());

    // The assignment runs first, as an argument, and must yield other itself: swap then exchanges
    // "uuid:x" with the Dimming service. Were a copy returned, other would not end up with the
    // name Dimming.
    swap(urn, other = "uuid:x");
    EXPECT_EQ("uuid:x", urn.toString());
    EXPECT_EQ("Dimming", other.name());
}

TEST(URN, ConstructorsAndClear)
{
    expectFields({URN::URN_ROOT_DEVICE, "", "", "", "", "", 0, 0, ""}, URN(), "default");

    const UUID uuid("2fac1234-31f8-11b4-a222-08002b34c003");
    expectFields({URN::URN_UUID, "uuid", "2fac1234-31f8-11b4-a222-08002b34c003", "", "", "", 0, 0,
                  "uuid:2fac1234-31f8-11b4-a222-08002b34c003"},
                 URN(uuid), "uuid");
    expectFields({URN::URN_ROOT_DEVICE, "upnp", "", "", "rootdevice", "", 0, 0, "upnp:rootdevice"},
                 URN(URN::URN_ROOT_DEVICE), "root device");
    // The constructor folds the domain to lower case as parsing does, but leaves the name "Lamp"
    // alone.
    expectFields({URN::URN_DEVICE, "urn", "", "schemas-example-com", "Lamp", "2.1", 2, 1,
                  "urn:schemas-example-com:device:Lamp:2.1"},
                 URN(URN::URN_DEVICE, "Schemas-Example-Com", "Lamp", "2.1"), "domain");
    expectFields({URN::URN_SERVICE, "urn", "", "schemas-upnp-org", "Dimming", "1", 1, 0,
                  "urn:schemas-upnp-org:service:Dimming:1"},
                 URN(URN::URN_SERVICE, "Dimming", "1"), "standard domain");
    // An empty version given to the constructor counts as 1.0 although the text shows none.
    // Parsing that same text gives 0.0, so this value does not survive a round trip through its
    // text.
    expectFields(
        {URN::URN_DEVICE, "urn", "", "schemas-upnp-org", "X", "", 1, 0, "urn:schemas-upnp-org:device:X"},
        URN(URN::URN_DEVICE, "X", ""), "no version");
    expectFields(
        {URN::URN_SERVICEID, "urn", "", "upnp-org", "Dimming", "", 0, 0, "urn:upnp-org:serviceId:Dimming"},
        URN(URN::URN_SERVICEID, "Dimming"), "service id");

    URN urn("urn:a:device:b:1");
    urn.clear();
    expectFields({URN::URN_ROOT_DEVICE, "", "", "", "", "", 0, 0, ""}, urn, "cleared");

    // Versions passed to the constructors are refused with the same exception types as versions
    // inside a text.
    EXPECT_THROW(URN(URN::URN_SERVICE, "a", "b", "1.2.3"), InvalidArgumentException);
    EXPECT_THROW(URN(URN::URN_SERVICE, "b", "v1"), SyntaxException);
}

TEST(URN, ConstructorsAssertTheirType)
{
    const struct
    {
        std::function<void()> construct;
        // The source text of the asserted condition, which the message must start with. Renaming
        // the constructor's parameter or rewording the assertion breaks these rows.
        const char* condition;
    } rows[] = {
        {[] { URN urn(URN::URN_DEVICE); }, "type == URN_ROOT_DEVICE"},
        {[] { URN urn(URN::URN_SERVICEID, "a", "b", "1"); }, "type == URN_DEVICE || type == URN_SERVICE"},
        {[] { URN urn(URN::URN_UUID, "b", "1"); }, "type == URN_DEVICE || type == URN_SERVICE"},
        {[] { URN urn(URN::URN_DEVICE, "b"); }, "type == URN_SERVICEID"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.condition);
        try
        {
            row.construct();
            ADD_FAILURE() << "no exception";
        }
        catch (const AssertionViolationException& exc)
        {
            // A position of 0 means the message begins with the condition; whatever follows it is
            // left open.
            EXPECT_EQ(0u, exc.message().find(row.condition)) << exc.message();
        }
    }
}

// The receiver's version must be equal to or higher than the other's. The major number decides
// first, so 2.0 matches 1.9, and the minor number counts only between equal majors, so 1.5 does
// not match 1.6.
TEST(URN, MatchesTheSameIdentifierAtThisOrAnEarlierVersion)
{
    const struct
    {
        URN self;
        const char* other;
        bool matches;
    } rows[] = {
        {URN("urn:a:device:b:2"), "urn:a:device:b:1", true},
        {URN("urn:a:device:b:1"), "urn:a:device:b:2", false},
        {URN("urn:a:device:b:1.5"), "urn:a:device:b:1.5", true},
        {URN("urn:a:device:b:1.5"), "urn:a:device:b:1.6", false},
        {URN("urn:a:device:b:2.0"), "urn:a:device:b:1.9", true},
        {URN("urn:a:device:b:1"), "URN:A:Device:b:1", true},
        {URN("urn:a:device:b:1"), "urn:a:service:b:1", false},
        {URN("urn:a:device:b:1"), "urn:c:device:b:1", false},
        {URN("urn:a:device:b:1"), "urn:a:device:B:1", false},
        {URN("uuid:x"), "uuid:x", true},
        {URN("uuid:x"), "uuid:X", false},
        {URN("upnp:rootdevice"), "upnp:rootdevice", true},
        {URN("upnp:rootdevice"), "uuid:rootdevice", false},
        {URN("urn:upnp-org:serviceId:a"), "urn:upnp-org:serviceId:a", true},
        // Without a version text a parsed URN is 0.0, a constructed one 1.0.
        {URN(URN::URN_DEVICE, "X", ""), "urn:schemas-upnp-org:device:X", true},
        {URN("urn:schemas-upnp-org:device:X"), "urn:schemas-upnp-org:device:X:1", false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.self.toString() + " / " + row.other);
        EXPECT_EQ(row.matches, row.self.matches(row.other));
        // The text and URN overloads must agree on every row.
        EXPECT_EQ(row.matches, row.self.matches(URN(row.other)));
    }
    // Both sides have the same canonical text, yet the parsed one is 0.0 and the constructed one
    // 1.0, so the match fails. It stands outside the table because the table's other side is
    // always parsed from text.
    EXPECT_FALSE(URN("urn:schemas-upnp-org:device:X").matches(URN(URN::URN_DEVICE, "X", "")));
}

TEST(URN, ComparesCanonicalTexts)
{
    const URN a("URN:a:device:b:1");
    const URN b("urn:a:device:c:1");

    EXPECT_TRUE(a == URN("urn:A:DEVICE:b:1"));
    EXPECT_TRUE(a == std::string("urn:a:device:b:1"));
    // A string operand is not canonicalised.
    EXPECT_TRUE(a != std::string("URN:a:device:b:1"));
    // Equality and inequality are separate operators, so both are checked on the same operands.
    EXPECT_FALSE(a == std::string("URN:a:device:b:1"));

    EXPECT_TRUE(a < b && a <= b && !(a > b) && !(a >= b) && a != b);
    EXPECT_TRUE(b > a && b >= a && a <= a && a >= a);
    // The order is that of the texts: "urn:a:device:b:1" sorts before "urn:a:device:c" because b
    // precedes c, whatever follows.
    EXPECT_TRUE(a < std::string("urn:a:device:c") && a <= std::string("urn:a:device:b:1"));
    EXPECT_TRUE(a > std::string("urn:a:device:a") && a >= std::string("urn:a:device:b:1"));

    // Equal canonical texts make one key.
    std::map<URN, int> keys;
    keys[a] = 1;
    keys[URN("urn:A:Device:b:1")] = 2;
    keys[b] = 3;
    // The size is asserted before the lookup below, since operator[] would insert a missing key.
    // Two entries remain from three writes because the second overwrote the first, leaving 2 under
    // a.
    ASSERT_EQ(2u, keys.size());
    EXPECT_EQ(2, keys[a]);
}
