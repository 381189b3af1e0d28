#include "kivo/exception.h"
#include "kivo/uuid.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Kivo;

TEST(UUID, ParsesAndPrintsTheTextForm)
{
    struct Case
    {
        std::string text;
        const char* expected; // toString() of the result
    };
    const Case cases[] = {
        {"6BA7B810-9DAD-11D1-80B4-00C04FD430C8", "6ba7b810-9dad-11d1-80b4-00c04fd430c8"},
        {"6ba7b811-9dad-11d1-80b4-00c04fd430c8", "6ba7b811-9dad-11d1-80b4-00c04fd430c8"},
        // Characters after the first 36 are ignored.
        {"6ba7b812-9dad-11d1-80b4-00c04fd430c8{..}", "6ba7b812-9dad-11d1-80b4-00c04fd430c8"},
        // A character that is not a hexadecimal digit counts as 0.
        {"g0000001-0000-0000-0000-00000000000g", "00000001-0000-0000-0000-000000000000"},
        {"00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000"},
    };
    for (const Case& c : cases)
    {
        UUID uuid(c.text);
        EXPECT_EQ(uuid.toString(), c.expected);
        UUID other;
        EXPECT_TRUE(other.tryParse(uuid.toString()));
        EXPECT_EQ(other, uuid);
    }
    EXPECT_EQ(UUID("6BA7B810-9DAD-11D1-80B4-00C04FD430C8"), UUID::dns());
    EXPECT_EQ(UUID().toString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(UUID(), UUID::null());
}

TEST(UUID, RefusedTextsLeaveTheValueAndNameTheText)
{
    const std::string refused[] = {
        "6ba7b810-9dad-11d1-80b4-00c04fd430c",  // 35 characters
        "6ba7b810-9dadx11d1-80b4-00c04fd430c8", // no dash at 13
        "6ba7b810x9dad-11d1-80b4-00c04fd430c8", "6ba7b810-9dad-11d1x80b4-00c04fd430c8",
        "6ba7b810-9dad-11d1-80b4x00c04fd430c8", "",
    };
    for (const std::string& text : refused)
    {
        UUID uuid = UUID::uri();
        EXPECT_FALSE(uuid.tryParse(text)) << text;
        EXPECT_EQ(uuid, UUID::uri());
        try
        {
            uuid.parse(text);
            ADD_FAILURE() << "parsed " << text;
        }
        catch (const SyntaxException& e)
        {
            EXPECT_EQ(e.message(), text);
        }
    }
    EXPECT_THROW(UUID(static_cast<const char*>(nullptr)), NullPointerException);
}

TEST(UUID, BinaryFormIsNetworkOrder)
{
    const unsigned char dnsBytes[16] = {0x6B, 0xA7, 0xB8, 0x10, 0x9D, 0xAD, 0x11, 0xD1,
                                        0x80, 0xB4, 0x00, 0xC0, 0x4F, 0xD4, 0x30, 0xC8};
    char buffer[16];
    UUID::dns().copyTo(buffer);
    EXPECT_EQ(std::memcmp(buffer, dnsBytes, 16), 0);
    UUID copy;
    copy.copyFrom(reinterpret_cast<const char*>(dnsBytes));
    EXPECT_EQ(copy, UUID::dns());
    EXPECT_EQ(copy.version(), 1);
    EXPECT_EQ(copy.variant(), 2);
}

TEST(UUID, VersionAndVariantStamping)
{
    char ones[16];
    char zeros[16];
    std::memset(ones, 0xFF, sizeof(ones));
    std::memset(zeros, 0, sizeof(zeros));
    struct Case
    {
        const char* bytes;
        UUID::Version version;
        const char* text;
    };
    const Case cases[] = {
        {ones, UUID::VERSION_RANDOM, "ffffffff-ffff-4fff-bfff-ffffffffffff"},
        {zeros, UUID::VERSION_RANDOM, "00000000-0000-4000-8000-000000000000"},
        {ones, UUID::VERSION_NAME_BASED, "ffffffff-ffff-3fff-bfff-ffffffffffff"},
        {zeros, UUID::VERSION_TIME_BASED, "00000000-0000-1000-8000-000000000000"},
    };
    for (const Case& c : cases)
    {
        UUID uuid(c.bytes, c.version);
        EXPECT_EQ(uuid.toString(), c.text);
        EXPECT_EQ(uuid.version(), int(c.version));
        EXPECT_EQ(uuid.variant(), 2);
    }

    const unsigned char node[6] = {0};
    const std::pair<UInt16, int> variants[] = {{0x0000, 0}, {0x8000, 2}, {0xA000, 2}, {0xC000, 6},
                                               {0xE000, 7}, {0x7FFF, 0}, {0xBFFF, 2}};
    for (const auto& v : variants)
        EXPECT_EQ(UUID(0, 0, 0, v.first, node).variant(), v.second) << std::hex << v.first;
}

TEST(UUID, OrderingDecidesOnTheFirstDifferentField)
{
    EXPECT_EQ(UUID::dns().compare(UUID::uri()), -1);
    EXPECT_EQ(UUID::uri().compare(UUID::dns()), 1);
    UUID copy(UUID::x500());
    EXPECT_EQ(copy.compare(UUID::x500()), 0);

    // time_low decides before every later field, and numbers compare unsigned.
    EXPECT_LT(UUID("00000001-ffff-ffff-ffff-ffffffffffff"), UUID("00000002-0000-0000-0000-000000000000"));
    EXPECT_GT(UUID("80000000-0000-0000-0000-000000000000"), UUID("7fffffff-ffff-ffff-ffff-ffffffffffff"));
    EXPECT_LT(UUID("00000000-0000-0000-0000-00000000007f"), UUID("00000000-0000-0000-0000-000000000080"));
    EXPECT_LT(UUID::dns(), UUID::oid());
    EXPECT_NE(UUID::oid(), UUID::x500());

    UUID a(UUID::dns());
    UUID b(UUID::uri());
    swap(a, b);
    EXPECT_EQ(a, UUID::uri());
    EXPECT_EQ(b, UUID::dns());
}
