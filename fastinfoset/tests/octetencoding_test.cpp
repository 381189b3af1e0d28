/*
 * Exercises the encodings that carry hexadecimal, base64, UUID and CDATA content as octets. Values
 * are built from text or from raw data, written behind a length prefix, decoded again and passed
 * to a recording handler, so that both the octets and the events can be compared. Merging and the
 * refusal of bad input are covered as well. The shared helpers place each value at the bit
 * position where a character string puts its length.
 */
#include "encodingtesthelpers.h"
#include "kivo/fastinfoset/cdataencoding.h"
#include "kivo/fastinfoset/fisexception.h"
#include "kivo/fastinfoset/octetencoding.h"
#include "kivo/fastinfoset/uuidencoding.h"
#include "kivo/stringfunctions.h"
#include "recordinghandler.h"

#include <gtest/gtest.h>

using namespace Kivo::FastInfoset;
using namespace Kivo::FastInfoset::Test;
using Kivo::AutoPtr;

namespace
{

// Lower case matters here: the UUID check turns down the same digits in upper case.
const std::string U1 = "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";
const std::string U2 = "ffffffff-0000-1111-2222-333344445555";

TEST(OctetEncodingTest, ChecksOfTextForms)
{
    // A successful check returns the number of octets the text stands for: 0A1B gives 2, QUJD
    // gives 3 and two UUIDs give 2 * 16 = 32. Refusal is -1 for hexadecimal and base64 but 0 for
    // UUIDs, so callers cannot test all of them in the same way.
    struct Case
    {
        int (*check)(const std::string&);
        std::string text;
        int expected;
    } cases[] = {
        {&HexEncoding::check, "0A1B", 2},
        {&HexEncoding::check, "", -1},
        {&HexEncoding::check, "0A1", -1},
        {&HexEncoding::check, "0G", -1},
        {&DWordEncoding::check, "QUJD", 3},
        {&DWordEncoding::check, "", -1},
        {&DWordEncoding::check, "QUJ!", -1},
        {&DWordEncoding::check, "QUJ", -1},
        {&UUIDEncoding::check, U1 + " " + U2, 32},
        {&UUIDEncoding::check, U1 + "  " + U2, 0},
        {&UUIDEncoding::check, "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", 0},
        {&UUIDEncoding::check, "0a1b2c3d-4e5f-6071-8293-A4b5c6d7e8f9", 0},
        {&UUIDEncoding::check, "not-a-uuid", 0},
        {&CDataEncoding::check, "abc", 3},
        {&CDataEncoding::check, "", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.check(c.text), c.expected) << c.text;
}

TEST(OctetEncodingTest, HexAndBase64KeepOctetsAndSpellThemForPlainHandlers)
{
    AutoPtr<HexEncoding> h(new HexEncoding("0a1B"));
    EXPECT_EQ(h->content(), hex("0A1B"));
    AutoPtr<DWordEncoding> d(new DWordEncoding("QUJD"));
    EXPECT_EQ(d->content(), "ABC");
    RecordingHandler rec;
    // The static type of the pointer selects the overload. A plain content handler receives the
    // spelled text, in upper case even though the input was 0a1B, while a FISContentHandler
    // receives the octets ABC.
    h->handle(static_cast<Kivo::XML::ContentHandler*>(&rec));
    d->handle(static_cast<Kivo::XML::ContentHandler*>(&rec));
    d->handle(static_cast<FISContentHandler*>(&rec));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"chars 0A1B", "chars QUJD", "binary ABC"}));

    // Different encodings do not merge, and the false result leaves d as it was. With equal
    // encodings the octets are appended. The constructor with a length takes raw octets, so DEF is
    // not read as base64.
    EXPECT_FALSE(d->merge(*h));
    AutoPtr<DWordEncoding> more(new DWordEncoding("DEF", 3));
    EXPECT_TRUE(d->merge(*more));
    EXPECT_EQ(d->content(), "ABCDEF");

    // Three octets at bit position 4: the 4-bit length 0010, then the octets.
    AutoPtr<HexEncoding> three(new HexEncoding("010203"));
    EXPECT_EQ(written(4, [&](BitStreamWriter& w) { three->write(w); }), hex("02 01 02 03"));

    Encoding::Ptr back = decodeAtPos1(&HexEncoding::decode, hex("0A1B"));
    EXPECT_EQ(back->type(), 1u);
    EXPECT_EQ(back->content(), hex("0A1B"));
    // The helper fills the string with other text first, so this also shows that decoding replaces
    // the old content instead of appending to it.
    EXPECT_EQ(textAtPos1(&HexEncoding::decode, hex("0A1B")), "0A1B");
    EXPECT_EQ(textAtPos1(&DWordEncoding::decode, "ABC"), "QUJD");
}

TEST(OctetEncodingTest, UUIDsAsSixteenOctetsEach)
{
    AutoPtr<UUIDEncoding> u(new UUIDEncoding(U1));
    std::string octets = payloadOf(*u);
    EXPECT_EQ(octets, hex("0A1B2C3D 4E5F 6071 8293 A4B5C6D7E8F9"));
    // An encoding built from a value has no text until createContent is called. Code that reads
    // content earlier gets an empty string.
    AutoPtr<UUIDEncoding> fromValue(new UUIDEncoding(Kivo::UUID("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9")));
    EXPECT_EQ(fromValue->content(), "");
    fromValue->createContent();
    EXPECT_EQ(fromValue->content(), U1);

    AutoPtr<UUIDEncoding> second(new UUIDEncoding(U2));
    // Merging discards the text of the first UUID as well, so it has to be created again to cover
    // both values.
    EXPECT_TRUE(u->merge(*second));
    EXPECT_EQ(u->content(), "");
    u->createContent();
    EXPECT_EQ(u->content(), U1 + " " + U2);

    std::string payload = payloadOf(*u);
    EXPECT_EQ(textAtPos1(&UUIDEncoding::decode, payload), U1 + " " + U2);
    Encoding::Ptr back = decodeAtPos1(&UUIDEncoding::decode, payload);
    EXPECT_EQ(back->content(), U1 + " " + U2);
    RecordingHandler rec;
    // The handler gets one event for each UUID, although both travelled in a single payload of 32
    // octets.
    back->handle(&rec);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"uuid " + U1, "uuid " + U2}));

    try
    {
        // Twenty octets are one UUID and four left over, and a payload has to be a multiple of 16.
        decodeAtPos1(&UUIDEncoding::decode, std::string(20, 'x'));
        FAIL();
    }
    catch (const FISEncodingException& e)
    {
        EXPECT_EQ(e.message(), "Illegal size entry for Kivo::UUID value");
    }
}

TEST(OctetEncodingTest, CDataIsTheTextItself)
{
    AutoPtr<CDataEncoding> c(new CDataEncoding("abc"));
    RecordingHandler rec;
    c->handle(&rec);
    // CDATA content has no typed form, so both kinds of handler receive the same characters.
    c->handle(static_cast<Kivo::XML::ContentHandler*>(&rec));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"chars abc", "chars abc"}));
    EXPECT_EQ(payloadOf(*c), "abc");
    EXPECT_EQ(decodeAtPos1(&CDataEncoding::decode, "xyz")->content(), "xyz");
}

// Text of blanks alone counts as zero-length for hexadecimal, not as invalid digits. The last case
// shows that encoding straight from text to a writer makes the same base64 check as the
// constructor.
TEST(OctetEncodingTest, RefusedValues)
{
    struct Case
    {
        std::function<void()> make;
        std::string message;
    } cases[] = {
        {[] { AutoPtr<HexEncoding> e(new HexEncoding("")); }, "Zero-length data for hex encoding"},
        {[] { AutoPtr<HexEncoding> e(new HexEncoding("x", 0)); }, "Zero-length data for hex encoding"},
        {[] { AutoPtr<HexEncoding> e(new HexEncoding("0Z")); }, "Invalid hex-encoded data"},
        {[] { AutoPtr<HexEncoding> e(new HexEncoding("  ")); }, "Zero-length data for hex encoding"},
        {[] { AutoPtr<DWordEncoding> e(new DWordEncoding("")); }, "Zero-length data for dword encoding"},
        {[] { AutoPtr<DWordEncoding> e(new DWordEncoding("QU")); }, "Invalid base64-encoded data"},
        {[] { AutoPtr<UUIDEncoding> e(new UUIDEncoding("")); }, "Illegal (empty) data for UUIDEncoding"},
        {[] { AutoPtr<UUIDEncoding> e(new UUIDEncoding(std::vector<Kivo::UUID>())); },
         "Illegal (empty) data for UUIDEncoding"},
        {[] { AutoPtr<UUIDEncoding> e(new UUIDEncoding("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9")); },
         "Illegal value string for UUIDEncoding"},
        {[] { AutoPtr<CDataEncoding> e(new CDataEncoding("")); }, "Illegal empty string for CDataEncoding"},
        {[] { written(1, [](BitStreamWriter& w) { DWordEncoding::encode(w, "?"); }); },
         "Invalid base64-encoded data"},
    };
    for (const auto& c : cases)
        expectFailure<FISEncodingException>(c.make, c.message);
}

} // namespace
