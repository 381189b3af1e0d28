/*
 * Exercises datagram and multicast sockets on the loopback interface, with ports picked by the
 * system. One test sends between two sockets, first by address and then connected; the other sets
 * multicast options, reads them back and checks which sockets a multicast socket can be made from.
 */
#include "kivo/net/datagramsocket.h"
#include "kivo/net/multicastsocket.h"
#include "kivo/net/netexception.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kivo;
using namespace Kivo::Net;

TEST(DatagramSocket, ExchangesDatagramsOnLoopback)
{
    DatagramSocket receiver(SocketAddress("127.0.0.1", 0));
    DatagramSocket sender;
    sender.impl()->setBroadcast(true); // options work before any bind
    EXPECT_TRUE(sender.impl()->getBroadcast());

    EXPECT_EQ(4, sender.sendTo("ping", 4, receiver.address()));
    receiver.setReceiveTimeout(Timespan(10, 0));
    char buffer[64];
    SocketAddress from;
    EXPECT_EQ(4, receiver.receiveFrom(buffer, sizeof(buffer), from));
    EXPECT_EQ("ping", std::string(buffer, 4));
    EXPECT_EQ(sender.address().port(), from.port());

    // The sender was never bound explicitly, so its port is learned from the datagram it sent.
    receiver.connect(from);
    sender.connect(receiver.address());
    EXPECT_EQ(4, sender.sendBytes("pong", 4));
    EXPECT_EQ(4, receiver.receiveBytes(buffer, sizeof(buffer)));
    EXPECT_EQ("pong", std::string(buffer, 4));

    // Nothing more is sent, so the 20 ms (20000 microseconds) must run out.
    receiver.setReceiveTimeout(Timespan(0, 20000));
    EXPECT_THROW(receiver.receiveBytes(buffer, sizeof(buffer)), TimeoutException);
}

TEST(MulticastSocket, KeepsItsOptions)
{
    MulticastSocket socket(SocketAddress("127.0.0.1", 0));
    socket.setTimeToLive(300);
    // The option keeps eight bits: 300 - 256 = 44.
    EXPECT_EQ(44u, socket.getTimeToLive());
    socket.setLoopback(false);
    EXPECT_FALSE(socket.getLoopback());
    socket.setLoopback(true);
    EXPECT_TRUE(socket.getLoopback());

    socket.setInterface(NetworkInterface::forAddress(IPAddress("127.0.0.1")));
    NetworkInterface used = socket.getInterface();
    EXPECT_EQ("127.0.0.1", used.address().toString());
    EXPECT_EQ("Loopback", used.name());

    MulticastSocket copy(socket);
    EXPECT_EQ(socket.impl(), copy.impl());
    Socket asSocket(socket);
    MulticastSocket fromSocket(asSocket);
    EXPECT_EQ(socket.impl(), fromSocket.impl());
    // Unlike the plain Socket above, which shares a multicast socket's implementation, a default
    // one is refused.
    Socket stream;
    EXPECT_THROW(MulticastSocket bad(stream), InvalidArgumentException);
}
