/*
 * Runs the socket streams over a loopback pair: text in both directions, flushing, closing, and
 * who keeps the socket alive. A stream shares its implementation with the socket it was made from,
 * so closing either one is seen by the other.
 */
#include "kivo/exception.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socketstream.h"
#include "kivo/net/streamsocketimpl.h"
#include "loopbackconnection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Kivo;
using namespace Kivo::Net;

namespace
{

typedef Kivo::Test::LoopbackConnection<> StreamPair;

} // namespace

TEST(SocketStream, CarriesTextBothWays)
{
    StreamPair pair;
    SocketStream clientStream(pair.client);
    SocketStream serverStream(pair.accepted);

    clientStream << "request line\r\n" << 42 << std::endl;
    std::string line;
    ASSERT_TRUE(std::getline(serverStream, line));
    // getline takes away only the line feed, so the carriage return stays in the text.
    EXPECT_EQ("request line\r", line);
    int number = 0;
    serverStream >> number;
    EXPECT_EQ(42, number);

    // More than one buffer's worth in one go.
    std::string big(5000, 'x');
    serverStream << big << std::flush;
    std::string received(big.size(), '\0');
    clientStream.read(&received[0], std::streamsize(received.size()));
    EXPECT_EQ(big, received);

    serverStream.close();
    // Closing the stream closes the socket it shares, which the client then sees as the end of its
    // input.
    EXPECT_EQ(KIVO_INVALID_SOCKET, pair.accepted.sockfd());
    char c;
    EXPECT_FALSE(clientStream.get(c));
    EXPECT_TRUE(clientStream.eof());
}

TEST(SocketStream, FlushesWhenDestroyed)
{
    StreamPair pair;
    {
        SocketOutputStream out(pair.client);
        out << "last words";
    }
    // The text has no line end, so getline below returns only once the sending side is shut down.
    pair.client.shutdownSend();
    SocketInputStream in(pair.accepted);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ("last words", text);
}

TEST(SocketStream, ItsSocketOutlivesTheStream)
{
    StreamPair pair;
    std::unique_ptr<SocketStream> pStream(new SocketStream(pair.client));
    StreamSocket socket = pStream->socket();
    EXPECT_EQ(pair.client.impl(), socket.impl());
    EXPECT_EQ(pair.client.impl(), pStream->rdbuf()->socketImpl());
    // With the pair's handle replaced and the stream deleted, this socket alone holds the
    // implementation, and the connection must still be open.
    pair.client = StreamSocket();
    pStream.reset();
    EXPECT_EQ(2, socket.sendBytes("ok", 2));
}

TEST(SocketStream, NeedsAStreamSocket)
{
    // A listening socket carries no data, so a stream on it has to be refused at construction.
    ServerSocket server;
    try
    {
        SocketStream stream(server);
        ADD_FAILURE();
    }
    catch (const InvalidArgumentException& exc)
    {
        EXPECT_EQ("Invalid or null SocketImpl passed to SocketStreamBuf", exc.message());
        EXPECT_EQ(0, exc.code());
    }
    EXPECT_THROW(SocketInputStream stream(server), InvalidArgumentException);
}

TEST(SocketStream, AFailedFlushSetsTheStreamBad)
{
    StreamPair pair;
    SocketOutputStream out(pair.client);
    // The socket is closed underneath the stream. The text still fits into the buffer, and the
    // loss shows at the flush, as a bad stream and not as an exception.
    pair.client.close();
    out << "lost" << std::flush;
    EXPECT_TRUE(out.bad());
}
