/*
 * Checks the listing of network interfaces, the lookups by name, address and index, and the value
 * behaviour of the interface class. The listing and the successful lookups run against the
 * machine's real interfaces, so fixed values are expected of the loopback entry alone, while other
 * entries are tested by rules. The constructor test uses made-up adapters and needs no matching
 * hardware.
 */
#include "kivo/net/netexception.h"
#include "kivo/net/networkinterface.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Kivo;
using namespace Kivo::Net;

TEST(NetworkInterface, ListsTheLoopbackPseudoInterfaceFirst)
{
    NetworkInterface::NetworkInterfaceList list = NetworkInterface::list();
    ASSERT_FALSE(list.empty());
    // Refers to the element inside the list, which must stay unchanged while the loop below
    // compares addresses with it.
    const NetworkInterface& loopback = list.front();
    EXPECT_EQ("Loopback", loopback.name());
    EXPECT_EQ("Loopback Pseudo-Interface", loopback.displayName());
    EXPECT_EQ("127.0.0.1", loopback.address().toString());
    EXPECT_EQ("255.0.0.0", loopback.subnetMask().toString());
    EXPECT_EQ("0.0.0.0", loopback.broadcastAddress().toString());
    EXPECT_EQ(1, loopback.index());
    EXPECT_TRUE(loopback.supportsIPv4());
    EXPECT_FALSE(loopback.supportsIPv6());

    for (const NetworkInterface& interfc : list)
    {
        SCOPED_TRACE(interfc.name());
        EXPECT_FALSE(interfc.address().isWildcard());
        IPAddress broadcast(interfc.address());
        broadcast.mask(interfc.subnetMask(), IPAddress::broadcast());
        if (&interfc != &loopback)
        {
            EXPECT_EQ(broadcast, interfc.broadcastAddress());
            EXPECT_GT(interfc.index(), 0);
            EXPECT_EQ(interfc.name(), NetworkInterface::forName(interfc.name()).name());
        }
    }
}

TEST(NetworkInterface, FindsByNameAddressAndIndex)
{
    EXPECT_EQ("Loopback", NetworkInterface::forName("Loopback", NetworkInterface::REQUIRE_IPV4).name());
    EXPECT_EQ("Loopback", NetworkInterface::forName("Loopback", NetworkInterface::ACCEPT_ANY).name());
    EXPECT_EQ("Loopback", NetworkInterface::forAddress(IPAddress("127.0.0.1")).name());
    EXPECT_EQ("Loopback", NetworkInterface::forIndex(1).name());

    // Index 0 yields an empty interface with index -1 instead of an exception, unlike the unknown
    // index 987654 below.
    NetworkInterface empty = NetworkInterface::forIndex(0);
    EXPECT_EQ(-1, empty.index());
    EXPECT_EQ("", empty.name());
    EXPECT_TRUE(empty.address().isWildcard());

    const struct
    {
        // Wrapped in a function so that the lookup runs inside the try block, not while the table
        // is built.
        std::function<NetworkInterface()> find;
        const char* message;
    } misses[] = {
        {[] { return NetworkInterface::forName("loopback"); }, "loopback"},
        {[] { return NetworkInterface::forName("Loopback", true); }, "Loopback"},
        {[] { return NetworkInterface::forName("Loopback", NetworkInterface::REQUIRE_IPV6); }, "Loopback"},
        {[] { return NetworkInterface::forAddress(IPAddress("192.0.2.77")); }, "192.0.2.77"},
        {[] { return NetworkInterface::forIndex(987654); }, "#987654"},
    };
    // Names match by case, and loopback has no IPv6. The exception's message repeats what was
    // sought, an index with "#" in front.
    for (const auto& miss : misses)
    {
        try
        {
            miss.find();
            // Records the failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << miss.message;
        }
        catch (const InterfaceNotFoundException& exc)
        {
            EXPECT_EQ(miss.message, exc.message());
        }
    }
}

TEST(NetworkInterface, ConstructorsFillTheMissingFields)
{
    IPAddress address("192.168.1.10"), mask("255.255.255.0"), broadcast("192.168.1.255");
    NetworkInterface full("eth0", "First adapter", address, mask, broadcast, 3);
    NetworkInterface named("eth0", address, mask, broadcast, 3);
    NetworkInterface bare("eth0", "First adapter", address, 3);
    NetworkInterface minimal("eth0", address, 3);
    EXPECT_EQ("First adapter", full.displayName());
    // Without a display name, the plain name serves as both.
    EXPECT_EQ("eth0", named.displayName());
    EXPECT_EQ(broadcast, named.broadcastAddress());
    EXPECT_TRUE(bare.subnetMask().isWildcard() && bare.broadcastAddress().isWildcard());
    EXPECT_EQ("eth0", minimal.displayName());

    NetworkInterface copy;
    copy = full;
    // Assigning an object to itself must keep its fields; the index is checked afterwards.
    copy = copy;
    EXPECT_EQ(3, copy.index());
    copy.swap(minimal);
    // Both objects have name eth0 and index 3, so the display name is what shows that the swap
    // took place.
    EXPECT_EQ("First adapter", minimal.displayName());
}
