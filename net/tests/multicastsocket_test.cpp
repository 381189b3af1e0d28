/*
 * Sends datagrams to a multicast group over the loopback interface and checks that a member
 * receives them, gets none after leaving and receives again after rejoining. All socket work runs
 * on a thread of its own, which first calls the namespace helper and hands back a reason if the
 * test has to be skipped.
 */
#include "kivo/net/multicastsocket.h"
#include "kivo/net/netexception.h"
#include "kivo/testsupport/multicastnamespace.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace Kivo;
using namespace Kivo::Net;

using Kivo::Test::enterMulticastNamespace;

TEST(MulticastSocket, GroupMembersReceiveWhatIsSentToTheGroup)
{
    std::string skipReason;
    std::thread inNamespace(
        [&]
        {
            skipReason = enterMulticastNamespace();
            if (!skipReason.empty())
                return;
            const IPAddress group("239.255.10.20");
            MulticastSocket receiver(SocketAddress(IPAddress(), 0), true);
            NetworkInterface lo = NetworkInterface::forName("lo", NetworkInterface::REQUIRE_IPV4);
            receiver.joinGroup(group, lo);
            receiver.setReceiveTimeout(Timespan(10, 0));
            // The receiver was bound to port 0, so the system chose its port, which can be asked
            // for only now.
            SocketAddress target(group, receiver.address().port());

            MulticastSocket sender(SocketAddress("127.0.0.1", 0));
            sender.setInterface(lo);
            sender.setTimeToLive(1);
            EXPECT_EQ(5, sender.sendTo("hello", 5, target));

            char buffer[64];
            SocketAddress from;
            EXPECT_EQ(5, receiver.receiveFrom(buffer, sizeof(buffer), from));
            EXPECT_EQ("hello", std::string(buffer, 5));
            EXPECT_EQ(sender.address().toString(), from.toString());

            // After leaving, nothing more arrives.
            receiver.leaveGroup(group, lo);
            sender.sendTo("again", 5, target);
            // Silence can only be shown by waiting, here for 200 ms; the expected datagrams have
            // up to 10 s.
            EXPECT_FALSE(receiver.poll(Timespan(0, 200000), Socket::SELECT_READ));

            // The platform may pick the interface itself.
            receiver.joinGroup(group);
            sender.sendTo("third", 5, target);
            EXPECT_EQ(5, receiver.receiveBytes(buffer, sizeof(buffer)));
            EXPECT_EQ("third", std::string(buffer, 5));
        });
    // Joining first makes it valid to read skipReason without a lock.
    inNamespace.join();
    if (!skipReason.empty())
        GTEST_SKIP() << skipReason;
}
