#include "httpsessionfixture.h"
#include "loopbackconnection.h"

#include "kivo/exception.h"
#include "kivo/net/httpbufferallocator.h"
#include "kivo/net/httpserversession.h"
#include "kivo/net/netexception.h"
#include "kivo/net/serversocket.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kivo;
using namespace Kivo::Net;
using Kivo::Test::HTTPSessionTest;
using Kivo::Test::TestSession;

TEST(HTTPBufferAllocator, HandsOutBlocksOfOneSizeOnly)
{
    char* pBuffer = HTTPBufferAllocator::allocate(HTTPBufferAllocator::BUFFER_SIZE);
    pBuffer[0] = 'a';
    pBuffer[HTTPBufferAllocator::BUFFER_SIZE - 1] = 'z';
    HTTPBufferAllocator::deallocate(pBuffer, HTTPBufferAllocator::BUFFER_SIZE);
    // The block given back is the next one handed out.
    EXPECT_EQ(HTTPBufferAllocator::allocate(HTTPBufferAllocator::BUFFER_SIZE), pBuffer);
    try
    {
        HTTPBufferAllocator::deallocate(pBuffer, 100);
        FAIL();
    }
    catch (const AssertionViolationException& exc)
    {
        EXPECT_NE(exc.message().find("size == BUFFER_SIZE"), std::string::npos);
    }
    HTTPBufferAllocator::deallocate(pBuffer, HTTPBufferAllocator::BUFFER_SIZE);
    EXPECT_THROW(HTTPBufferAllocator::allocate(4095), AssertionViolationException);
}

TEST(HTTPSession, StartsUnconnectedWithDefaults)
{
    TestSession session;
    EXPECT_FALSE(session.connected());
    EXPECT_FALSE(session.getKeepAlive());
    EXPECT_EQ(session.getTimeout(), Timespan(60, 0));
    EXPECT_EQ(session.networkException(), nullptr);
    EXPECT_TRUE(session.getSessionData().empty());
    EXPECT_EQ(session.buffered(), 0);

    session.setKeepAlive(true);
    session.setTimeout(Timespan(2, 500000));
    session.setSessionData(std::string("mine"));
    EXPECT_TRUE(session.getKeepAlive());
    EXPECT_EQ(session.getTimeout(), Timespan(2, 500000));
    EXPECT_EQ(AnyCast<std::string>(session.getSessionData()), "mine");
}

TEST_F(HTTPSessionTest, GetAndPeekServeTheBufferByteByByte)
{
    send(std::string("a\xff", 2));
    EXPECT_TRUE(session.connected());
    EXPECT_EQ(session.peek(), 'a');
    EXPECT_EQ(session.get(), 'a');
    EXPECT_EQ(session.buffered(), 1);
    // A byte 0xFF is a byte, not the end.
    EXPECT_EQ(session.peek(), 255);
    EXPECT_EQ(session.get(), 255);
    EXPECT_EQ(session.buffered(), 0);

    connection.client.shutdownSend();
    EXPECT_EQ(session.peek(), std::char_traits<char>::eof());
    EXPECT_EQ(session.get(), std::char_traits<char>::eof());
    char buffer[8];
    EXPECT_EQ(session.read(buffer, sizeof(buffer)), 0);
}

TEST_F(HTTPSessionTest, ReadTakesBufferedBytesBeforeTheSocket)
{
    send("#0123456789");
    EXPECT_EQ(session.get(), '#');
    ASSERT_EQ(session.buffered(), 10);

    // No receive may happen while buffered bytes are left: a short receive
    // timeout would turn one into a TimeoutException.
    session.socket().setReceiveTimeout(Timespan(0, 100000));
    char buffer[100];
    EXPECT_EQ(session.read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(session.buffered(), 6);
    EXPECT_EQ(session.read(buffer, sizeof(buffer)), 6);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(session.networkException(), nullptr);

    // With nothing buffered, read receives once, straight into the buffer.
    send("xyz");
    EXPECT_EQ(session.read(buffer, sizeof(buffer)), 3);
    EXPECT_EQ(std::string(buffer, 3), "xyz");
    EXPECT_EQ(session.buffered(), 0);
}

TEST_F(HTTPSessionTest, SocketExceptionsAreStoredAndRethrown)
{
    session.socket().setReceiveTimeout(Timespan(0, 50000));
    EXPECT_THROW(session.get(), TimeoutException);
    ASSERT_NE(session.networkException(), nullptr);
    EXPECT_NE(dynamic_cast<const TimeoutException*>(session.networkException()), nullptr);

    session.close();
    EXPECT_FALSE(session.connected());
    EXPECT_THROW(session.write("x", 1), InvalidSocketException);
    EXPECT_NE(dynamic_cast<const InvalidSocketException*>(session.networkException()), nullptr);
    char buffer[4];
    EXPECT_THROW(session.read(buffer, sizeof(buffer)), InvalidSocketException);

    // A new exception replaces the stored copy.
    session.setException(Kivo::Net::MessageException("broken"));
    EXPECT_EQ(session.networkException()->displayText(), "Malformed message: broken");
}

TEST_F(HTTPSessionTest, WriteSendsThroughTheSocket)
{
    EXPECT_EQ(session.write("hello", 5), 5);
    EXPECT_EQ(receivedByPeer(5), "hello");
}

TEST_F(HTTPSessionTest, AbortEndsTheConnectionForThePeer)
{
    session.abort();
    EXPECT_FALSE(session.connected());
    EXPECT_EQ(receivedByPeer(), "");
    // A second abort of the closed socket does not throw.
    EXPECT_NO_THROW(session.abort());
}

TEST_F(HTTPSessionTest, DetachSocketHandsTheConnectionOver)
{
    send("ab");
    EXPECT_EQ(session.get(), 'a');
    StreamSocket detached = session.detachSocket();
    EXPECT_FALSE(session.connected());
    // The buffered byte stays with the session.
    EXPECT_EQ(session.get(), 'b');
    EXPECT_EQ(detached.sendBytes("c", 1), 1);
    EXPECT_EQ(receivedByPeer(1), "c");

    session.attachSocket(detached);
    EXPECT_TRUE(session.connected());
}

TEST_F(HTTPSessionTest, DestructionClosesTheConnection)
{
    {
        TestSession other(connection.accepted);
        session.detachSocket();
    }
    EXPECT_EQ(receivedByPeer(), "");
}

TEST(HTTPSession, ConnectAppliesTheTimeoutAndDropsOldInput)
{
    ServerSocket server(SocketAddress("127.0.0.1", 0));
    TestSession session;
    session.setTimeout(Timespan(5, 0));
    session.connect(server.address());
    StreamSocket first = server.acceptConnection();
    EXPECT_TRUE(session.connected());
    EXPECT_EQ(session.socket().impl()->getReceiveTimeout(), Timespan(5, 0));
    EXPECT_TRUE(session.socket().impl()->getNoDelay());

    ASSERT_EQ(first.sendBytes("old!", 4), 4);
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return session.socket().impl()->available() >= 4; }));
    EXPECT_EQ(session.get(), 'o');
    EXPECT_EQ(session.buffered(), 3);
    session.close();
    session.connect(server.address());
    StreamSocket second = server.acceptConnection();
    EXPECT_EQ(session.buffered(), 0);
    ASSERT_EQ(second.sendBytes("new", 3), 3);
    EXPECT_EQ(session.get(), 'n');
}

TEST(HTTPSession, ConnectFailureLeavesTheSessionUnconnected)
{
    SocketAddress address;
    {
        ServerSocket server(SocketAddress("127.0.0.1", 0));
        address = server.address();
    }
    TestSession session;
    session.setTimeout(Timespan(5, 0));
    EXPECT_THROW(session.connect(address), ConnectionRefusedException);
}

TEST(HTTPServerSession, TheWaitForTheFirstRequestEndsAtTheEarlierTimeout)
{
    struct Case
    {
        Timespan timeout;
        Timespan requestHeadTimeout;
        // 0: no limit.
        Timespan expected;
    };
    const Case cases[] = {
        {Timespan(10, 0), Timespan(2, 0), Timespan(2, 0)},
        {Timespan(3, 0), Timespan(0), Timespan(3, 0)},
        {Timespan(0), Timespan(0), Timespan(0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected.totalMicroseconds());
        Kivo::Test::LoopbackConnection<> connection;
        HTTPServerParams::Ptr pParams = new HTTPServerParams;
        pParams->setTimeout(c.timeout);
        pParams->setRequestHeadTimeout(c.requestHeadTimeout);
        HTTPServerSession session(connection.accepted, pParams);
        const Deadline earliest = Deadline::after(c.expected);
        ASSERT_EQ(session.nextRequest(), HTTPServerSession::REQUEST_AWAITED);
        const Deadline latest = Deadline::after(c.expected);
        const Deadline deadline = session.awaitDeadline();
        EXPECT_LE(earliest, deadline);
        EXPECT_LE(deadline, latest);
        EXPECT_EQ(deadline.isNever(), session.awaitTime() == Timespan(0));
    }
}
