/*
 * Checks which implementations each socket class accepts, when a descriptor is created, and how
 * much a send takes in blocking and non-blocking mode. The class checks compare messages through a
 * helper that catches only InvalidArgumentException, so another kind of exception fails the test.
 * The two send tests shrink the buffers, so that the data cannot fit and the difference between
 * the modes shows.
 */
#include "kivo/exception.h"
#include "kivo/net/datagramsocket.h"
#include "kivo/net/datagramsocketimpl.h"
#include "kivo/net/netexception.h"
#include "kivo/net/networkinitializer.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/streamsocket.h"
#include "kivo/net/streamsocketimpl.h"
#include "loopbackconnection.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace Kivo;
using namespace Kivo::Net;

namespace
{

// Returns the message of the refusal and checks in passing that it carries no platform code. An
// operation that is accepted gives "no exception".
std::string messageOf(const std::function<void()>& operation)
{
    try
    {
        operation();
    }
    catch (const InvalidArgumentException& exc)
    {
        EXPECT_EQ(0, exc.code());
        return exc.message();
    }
    return "no exception";
}

const char* const INCOMPATIBLE = "Cannot assign incompatible socket";

} // namespace

TEST(StreamSocket, ChecksTheImplementationItIsGiven)
{
    int before = networkReferenceCount();
    {
        ServerSocket server;
        DatagramSocket datagram;
        StreamSocket stream;
        // A plain Socket handle says nothing about the kind of its implementation. The checks
        // below therefore have to look at the implementation itself, both to refuse this handle
        // and to accept it.
        Socket streamAsSocket(stream);

        EXPECT_EQ(INCOMPATIBLE, messageOf([&] { StreamSocket s(server); }));
        EXPECT_EQ(INCOMPATIBLE, messageOf([&] { StreamSocket s(datagram); }));
        EXPECT_EQ(INCOMPATIBLE, messageOf([&] { ServerSocket s(datagram); }));
        EXPECT_EQ(INCOMPATIBLE, messageOf([&] { ServerSocket s(streamAsSocket); }));
        EXPECT_EQ(INCOMPATIBLE, messageOf([&] { DatagramSocket s(streamAsSocket); }));
        // The handle takes over the new implementation, so it has to release it even though its
        // constructor throws.
        EXPECT_EQ(INCOMPATIBLE, messageOf([&] { StreamSocket s(new DatagramSocketImpl); }));
        EXPECT_EQ(INCOMPATIBLE, messageOf([&] { DatagramSocket s(new StreamSocketImpl); }));
        EXPECT_EQ(INCOMPATIBLE, messageOf([&] { stream = server; }));
        EXPECT_EQ(INCOMPATIBLE, messageOf([&] { server = streamAsSocket; }));
        EXPECT_EQ(INCOMPATIBLE, messageOf([&] { datagram = streamAsSocket; }));

        StreamSocket other;
        other = streamAsSocket;
        // An accepted assignment shares the implementation and makes no second one.
        EXPECT_EQ(stream.impl(), other.impl());
        StreamSocket fromSocket(streamAsSocket);
        EXPECT_EQ(stream.impl(), fromSocket.impl());

        EXPECT_EQ("Invalid or unsupported address family passed to StreamSocketImpl",
                  messageOf([] { StreamSocket s(IPAddress::IPv6); }));
        EXPECT_EQ("Invalid or unsupported address family passed to DatagramSocketImpl",
                  messageOf([] { DatagramSocket s(IPAddress::IPv6); }));
    }
    // Refused implementations were released again.
    EXPECT_EQ(before, networkReferenceCount());
}

TEST(StreamSocket, DescriptorsComeWhenTheClassSays)
{
    // A socket made without arguments has no descriptor yet, so even reading an option is refused.
    // Naming the address family creates the descriptor at once.
    EXPECT_THROW(StreamSocket().impl()->getNoDelay(), InvalidSocketException);
    EXPECT_THROW(ServerSocket().impl()->getReuseAddress(), InvalidSocketException);
    EXPECT_NE(KIVO_INVALID_SOCKET, StreamSocket(IPAddress::IPv4).sockfd());

    ServerSocket server(SocketAddress("127.0.0.1", 0));
    // The constructor that takes an address also opens the listener and turns on address reuse,
    // unlike the plain bind further down.
    EXPECT_TRUE(server.impl()->getReuseAddress());
    EXPECT_NE(0, server.address().port());
    StreamSocket client(server.address());
    SocketAddress clientAddr;
    // The client is connected before anyone accepts, because the system completes connections in
    // the listener's queue.
    StreamSocket accepted = server.acceptConnection(clientAddr);
    EXPECT_EQ(client.address().toString(), clientAddr.toString());
    EXPECT_TRUE(accepted.impl()->getBlocking());

    // A second bind without address reuse to the same port is refused.
    ServerSocket other;
    try
    {
        other.bind(server.address());
        ADD_FAILURE();
    }
    catch (const NetException& exc)
    {
        EXPECT_EQ("Address already in use: " + server.address().toString(), exc.message());
    }
    EXPECT_THROW(other.bind6(server.address()), NotImplementedException);
    EXPECT_THROW(other.bind6(UInt16(0)), NotImplementedException);
}

TEST(StreamSocket, BlockingSendDeliversEverything)
{
    Kivo::Test::LoopbackConnection<> pair;
    StreamSocket& client = pair.client;
    StreamSocket& accepted = pair.accepted;
    // The buffer is far smaller than the megabyte to come, so a blocking send has to wait for the
    // reader many times before it is done.
    client.impl()->setSendBufferSize(4096);

    const int size = 1024 * 1024;
    std::vector<char> data(size);
    // The bytes run through a pattern of 256 different values, so most lost or misplaced pieces
    // would show in the comparison.
    for (int i = 0; i < size; ++i)
        data[i] = char(i * 7);
    std::vector<char> received;
    // The reader needs its own thread: once the buffers are full, the send below waits until
    // somebody takes data out.
    std::thread reader(
        [&]
        {
            char buffer[8192];
            accepted.setReceiveTimeout(Timespan(10, 0));
            int n;
            while (received.size() < data.size() && (n = accepted.receiveBytes(buffer, sizeof(buffer))) > 0)
                received.insert(received.end(), buffer, buffer + n);
        });
    EXPECT_EQ(size, client.sendBytes(data.data(), size));
    // Nothing guards the received bytes, so they may be looked at only after the reader has ended.
    reader.join();
    EXPECT_TRUE(received == data);
}

TEST(StreamSocket, NonBlockingSendReturnsWhatTheFirstSendTook)
{
    Kivo::Test::LoopbackConnection<> pair;
    StreamSocket& client = pair.client;
    StreamSocket& accepted = pair.accepted;
    // Nobody reads on the accepted side, so what the two ends can buffer is the limit to what can
    // be sent.
    client.impl()->setSendBufferSize(4096);
    accepted.impl()->setReceiveBufferSize(4096);
    client.impl()->setBlocking(false);

    const int size = 4 * 1024 * 1024;
    std::vector<char> data(size, 'x');
    // In non-blocking mode a send does not go on until all is delivered; the caller gets the count
    // and has to send the rest itself.
    int sent = client.sendBytes(data.data(), size);
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, size);
    // Once the buffers are full, a further send would block.
    int code = 0;
    // Data may still move from the sending to the receiving side and make room again, so several
    // sends can succeed before one is refused. The first refusal ends the loop, and the limit of
    // 1000 keeps it from running on.
    for (int i = 0; i < 1000 && code == 0; ++i)
    {
        try
        {
            client.sendBytes(data.data(), size);
        }
        catch (const IOException& exc)
        {
            EXPECT_EQ("Operation would block", exc.message());
            code = exc.code();
        }
    }
    // The code is still 0 here if no send was refused.
    EXPECT_EQ(EWOULDBLOCK, code);
}
