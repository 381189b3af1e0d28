/*
 * Checks IPv4 address values through their dotted text: a test builds an address, applies an
 * operation and compares the result with a literal string, a message or a bit set. Parsing is
 * tried both through the call that reports failure by its result and through the constructor that
 * throws. Later tests build their inputs with that constructor, so a parsing failure can make them
 * fail too. No state is shared between tests, so they can run in any order.
 */
#include "kivo/exception.h"
#include "kivo/net/ipaddress.h"
#include "kivo/net/netexception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Kivo;
using namespace Kivo::Net;

TEST(IPAddress, ParsesTheClassicDottedNotation)
{
    const struct
    {
        const char* text;
        const char* expected; // null: not an address
    } rows[] = {
        {"192.168.1.10", "192.168.1.10"},
        {"255.255.255.255", "255.255.255.255"},
        {"0.0.0.0", "0.0.0.0"},
        {"10.1", "10.0.0.1"},
        {"0x7f.1", "127.0.0.1"},
        {"010.0.0.1", "8.0.0.1"},
        {"1.2.300", "1.2.1.44"},
        {"255.255.255.0xff", nullptr},
        {"", nullptr},
        {"1.2.3.4.5", nullptr},
        {"host.example", nullptr},
        {"256.1.1.1", nullptr},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        // Starts from a value other than the default, so a failed parse that still wrote to its
        // output would show up below.
        IPAddress parsed(IPAddress::broadcast());
        bool ok = IPAddress::tryParse(row.text, parsed);
        EXPECT_EQ(row.expected != nullptr, ok);
        if (row.expected)
        {
            EXPECT_EQ(row.expected, parsed.toString());
            EXPECT_EQ(row.expected, IPAddress(row.text).toString());
        }
        else
        {
            EXPECT_EQ("255.255.255.255", parsed.toString()); // left unchanged
            try
            {
                IPAddress bad(row.text);
                // Reached only if the constructor did not throw; without it, wrongly accepted text
                // would pass unnoticed.
                ADD_FAILURE() << "accepted";
            }
            catch (const InvalidAddressException& exc)
            {
                EXPECT_EQ(row.text, exc.message());
            }
        }
    }
}

TEST(IPAddress, RefusesOtherFamiliesAndLengths)
{
    const std::string family = "Invalid or unsupported address family passed to IPAddress()";
    const std::string length = "Invalid address length passed to IPAddress()";
    unsigned char bytes[16] = {};
    // Turns the outcome of a call into text, so one comparison checks both that it threw and which
    // message it gave. An exception of an unrelated type is not caught here and fails the test.
    auto message = [](auto&& make) -> std::string
    {
        try
        {
            make();
        }
        catch (const InvalidArgumentException& exc)
        {
            return exc.message();
        }
        return "no exception";
    };
    EXPECT_EQ(family, message([] { IPAddress("1.2.3.4", IPAddress::IPv6); }));
    EXPECT_EQ(family, message([] { IPAddress a(IPAddress::IPv6); }));
    EXPECT_EQ(family, message([] { IPAddress::wildcard(IPAddress::IPv6); }));
    EXPECT_EQ(length, message([&] { IPAddress(bytes, 16); }));
    EXPECT_EQ(length, message([&] { IPAddress(bytes, 3, 7); }));
    EXPECT_EQ("1.2.3.4", IPAddress("1.2.3.4", IPAddress::IPv4).toString());
}

TEST(IPAddress, ClassifiesAddresses)
{
    enum
    {
        WILD = 1 << 0,
        BCAST = 1 << 1,
        LOOP = 1 << 2,
        MCAST = 1 << 3,
        LINK = 1 << 4,
        SITE = 1 << 5,
        WKMC = 1 << 6,
        LLMC = 1 << 7,
        SLMC = 1 << 8,
        OLMC = 1 << 9,
        GLMC = 1 << 10,
        UNI = 1 << 11,
    };
    const struct
    {
        const char* text;
        int flags;
    } rows[] = {
        {"0.0.0.0", WILD},
        {"255.255.255.255", BCAST},
        {"127.0.0.1", LOOP | UNI},
        {"127.255.0.9", LOOP | UNI},
        {"169.254.3.4", LINK | UNI},
        {"10.20.30.40", SITE | UNI},
        {"192.168.0.1", SITE | UNI},
        {"172.16.0.0", SITE | UNI},
        {"172.31.255.255", SITE | UNI},
        {"172.15.255.255", UNI},
        {"172.32.0.0", UNI},
        {"224.0.0.251", MCAST | WKMC | LLMC},
        {"224.0.1.1", MCAST | LLMC | GLMC},
        {"238.0.0.0", MCAST | GLMC},
        {"238.0.0.1", MCAST},
        {"239.255.1.1", MCAST | SLMC},
        {"239.192.5.5", MCAST | OLMC},
        {"239.193.0.1", MCAST},
        {"8.8.8.8", UNI},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        IPAddress a(row.text);
        int flags = (a.isWildcard() ? WILD : 0) | (a.isBroadcast() ? BCAST : 0) |
                    (a.isLoopback() ? LOOP : 0) | (a.isMulticast() ? MCAST : 0) |
                    (a.isLinkLocal() ? LINK : 0) | (a.isSiteLocal() ? SITE : 0) |
                    (a.isWellKnownMulticast() ? WKMC : 0) | (a.isLinkLocalMulticast() ? LLMC : 0) |
                    (a.isSiteLocalMulticast() ? SLMC : 0) | (a.isOrgLocalMulticast() ? OLMC : 0) |
                    (a.isGlobalMulticast() ? GLMC : 0) | (a.isUnicast() ? UNI : 0);
        EXPECT_EQ(row.flags, flags);
        // These answers are the same for every row, so they stay out of the flag table.
        EXPECT_FALSE(a.isNodeLocalMulticast());
        EXPECT_TRUE(a.isIPv4Mapped());
        EXPECT_TRUE(a.isIPv4Compatible());
        EXPECT_EQ(IPAddress::IPv4, a.family());
        EXPECT_EQ(4, a.length());
        EXPECT_EQ(0u, a.scope());
    }
    EXPECT_EQ("0.0.0.0", IPAddress().toString());
    EXPECT_EQ("255.255.255.255", IPAddress::broadcast().toString());
}

TEST(IPAddress, MaskCopiesOnWrite)
{
    IPAddress a("192.168.1.77");
    // The copy is taken before masking and must keep its own value, even if both objects share
    // storage until one is changed.
    IPAddress before(a);
    a.mask(IPAddress("255.255.255.0"));
    EXPECT_EQ("192.168.1.0", a.toString());
    EXPECT_EQ("192.168.1.77", before.toString());

    IPAddress b(before);
    // Bits that are clear in the mask come from the second argument: the last byte is (77 & 0) |
    // (255 & 255) = 255.
    b.mask(IPAddress("255.255.255.0"), IPAddress::broadcast());
    EXPECT_EQ("192.168.1.255", b.toString());
    EXPECT_EQ("192.168.1.77", before.toString());
}

TEST(IPAddress, OrdersNumerically)
{
    const char* ascending[] = {"0.0.0.0", "1.2.3.4", "1.2.3.5", "9.0.0.0", "10.0.0.0", "255.255.255.255"};
    for (std::size_t i = 0; i + 1 < sizeof(ascending) / sizeof(*ascending); ++i)
    {
        IPAddress lo(ascending[i]), hi(ascending[i + 1]);
        EXPECT_TRUE(lo < hi && lo <= hi && hi > lo && hi >= lo && lo != hi) << ascending[i];
        EXPECT_FALSE(hi < lo || hi <= lo || lo > hi || lo >= hi || lo == hi) << ascending[i];
    }
    EXPECT_TRUE(IPAddress("1.2.3.4") == IPAddress("1.2.3.4"));
    EXPECT_TRUE(IPAddress("1.2.3.4") <= IPAddress("1.2.3.4"));
}

TEST(IPAddress, BytesRoundTripInNetworkOrder)
{
    const unsigned char bytes[4] = {192, 0, 2, 33};
    IPAddress a(bytes, 4);
    EXPECT_EQ("192.0.2.33", a.toString());
    EXPECT_EQ(0, std::memcmp(bytes, a.addr(), 4));

    IPAddress b;
    IPAddress c(a);
    // Self-assignment must keep the value; the swap that follows moves it into b, where it is
    // checked.
    c = c;
    b.swap(c);
    EXPECT_EQ("192.0.2.33", b.toString());
    EXPECT_EQ("0.0.0.0", c.toString());
    c = a;
    EXPECT_EQ(a, c);
}
