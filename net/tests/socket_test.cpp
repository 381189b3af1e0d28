/*
 * Exercises sockets against real loopback connections: how platform error codes become exceptions,
 * what a closed socket refuses, transfers, time limits, select, options and the sharing of one
 * descriptor by several handles. Many tests start from a LoopbackPair, whose client and accepted
 * ends talk to each other and whose server keeps the listening address for a later reconnect.
 * Where a call has to throw inside a try block, an ADD_FAILURE behind it reports the case in which
 * it returns.
 */
#include "kivo/exception.h"
#include "kivo/net/netexception.h"
#include "kivo/net/networkinitializer.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socket.h"
#include "kivo/net/socketimpl.h"
#include "kivo/net/streamsocket.h"
#include "loopbackconnection.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

using namespace Kivo;
using namespace Kivo::Net;

namespace
{

// The arguments are seconds and microseconds, so this is 200 ms. It is for waits that a test
// expects to run out; LONG_WAIT only bounds waits for something that should happen soon.
const Timespan SHORT_WAIT(0, 200000);
const Timespan LONG_WAIT(10, 0);

typedef Kivo::Test::LoopbackConnection<> LoopbackPair;

// A loopback address on which nothing listens.
SocketAddress closedPort()
{
    // Port 0 lets the system choose a free port, so the tests depend on no fixed number.
    ServerSocket probe(SocketAddress("127.0.0.1", 0));
    // The address has to be read before the close, because a closed socket refuses address().
    SocketAddress address = probe.address();
    probe.close();
    return address;
}

// Turns the outcome of an operation into text that a test can compare in one line. An operation
// that does not throw gives "no exception", so the mismatch explains itself; exceptions from
// outside Kivo pass through.
std::string displayTextOf(const std::function<void()>& operation)
{
    try
    {
        operation();
    }
    catch (const Kivo::Exception& exc)
    {
        return exc.displayText();
    }
    return "no exception";
}

} // namespace

TEST(SocketImpl, MapsPlatformErrorsOntoTheNetworkExceptions)
{
    const struct
    {
        int code;
        const char* arg;
        const char* displayText;
    } rows[] = {
        {EINTR, "", "I/O error: Interrupted"},
        {EINVAL, "ignored", "Invalid argument"},
        {EWOULDBLOCK, "", "I/O error: Operation would block"},
        {ENOTSOCK, "", "I/O error: Socket operation attempted on non-socket"},
        {EMSGSIZE, "", "Net Exception: Message too long"},
        {EADDRINUSE, "127.0.0.1:80", "Net Exception: Address already in use: 127.0.0.1:80"},
        {EADDRNOTAVAIL, "", "Net Exception: Cannot assign requested address"},
        {ENOTCONN, "x", "Net Exception: Socket is not connected"},
        {ECONNABORTED, "x", "Software caused connection abort"},
        {ECONNRESET, "", "Connection reset by peer"},
        {EPIPE, "", "Connection reset by peer"},
        {ETIMEDOUT, "x", "Timeout"},
        {ECONNREFUSED, "127.0.0.1:80", "Connection refused: 127.0.0.1:80"},
        {EHOSTUNREACH, "10.0.0.1:80", "Net Exception: No route to host: 10.0.0.1:80"},
        {10070, "peer", "I/O error: 10070: peer"},
        {10070, "", "I/O error: 10070"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.code);
        try
        {
            SocketImpl::error(row.code, row.arg);
        }
        catch (const Kivo::Exception& exc)
        {
            EXPECT_EQ(row.displayText, exc.displayText());
            // The exception carries the platform's number even where the text does not show it, as
            // with EPIPE, which shares its text with ECONNRESET.
            EXPECT_EQ(row.code, exc.code());
        }
    }
    // Callers choose their handlers by class, which the display text alone does not prove.
    EXPECT_THROW(SocketImpl::error(ECONNRESET), ConnectionResetException);
    EXPECT_THROW(SocketImpl::error(ECONNREFUSED), ConnectionRefusedException);
    EXPECT_THROW(SocketImpl::error(ECONNABORTED), ConnectionAbortedException);
    EXPECT_THROW(SocketImpl::error(ETIMEDOUT), TimeoutException);
    EXPECT_THROW(SocketImpl::error(EINVAL), InvalidArgumentException);
}

TEST(SocketImpl, RefusesAClosedSocket)
{
    LoopbackPair pair;
    // The implementation belongs to pair.client. Closing gives up the descriptor but not this
    // object, so the pointer stays usable for the whole test.
    SocketImpl* pImpl = pair.client.impl();
    pair.client.close();
    // Closing twice must do no harm.
    pair.client.close();
    EXPECT_FALSE(pImpl->initialized());

    char buffer[4];
    SocketAddress address;
    // The calls go straight to the implementation. A failure is reported by its index in this
    // list, counted from 0: 4 is sendBytes, 13 is getReceiveTimeout.
    const std::vector<std::function<void()>> refused = {
        [&] { pImpl->acceptConnection(address); },
        [&] { pImpl->listen(); },
        [&] { pImpl->shutdown(); },
        [&] { pImpl->shutdownSend(); },
        [&] { pImpl->sendBytes("x", 1); },
        [&] { pImpl->receiveBytes(buffer, 4); },
        [&] { pImpl->sendTo("x", 1, pair.server.address()); },
        [&] { pImpl->receiveFrom(buffer, 4, address); },
        [&] { pImpl->sendUrgent('x'); },
        [&] { pImpl->poll(Timespan(0), Socket::SELECT_READ); },
        [&] { pImpl->address(); },
        [&] { pImpl->peerAddress(); },
        [&] { pImpl->setNoDelay(true); },
        [&] { pImpl->getReceiveTimeout(); },
    };
    for (std::size_t i = 0; i < refused.size(); ++i)
    {
        try
        {
            refused[i]();
            ADD_FAILURE() << "operation " << i << " was not refused";
        }
        catch (const InvalidSocketException& exc)
        {
            // An empty message and code 0 set this refusal apart from a platform failure, which
            // would bring its own text and number.
            EXPECT_EQ("", exc.message());
            EXPECT_EQ(0, exc.code());
        }
    }
    // Not refused: they reach the platform, which knows no such descriptor.
    EXPECT_EQ("I/O error: Socket operation attempted on non-socket",
              displayTextOf([&] { pImpl->available(); }));
    EXPECT_THROW(pImpl->setBlocking(false), IOException);
    // The failed change must not be remembered: the mode read back is still the one from before.
    EXPECT_TRUE(pImpl->getBlocking());

    // Connect opens a fresh descriptor.
    pair.client.connect(pair.server.address());
    // The same implementation object is in use again, now with a new descriptor. Nobody has to
    // accept this connection, since the system completes it in the listener's queue.
    EXPECT_TRUE(pImpl->initialized());
    EXPECT_EQ(pair.server.address().toString(), pair.client.peerAddress().toString());
}

TEST(SocketImpl, TransfersAndSeesTheOrderlyClose)
{
    LoopbackPair pair;
    EXPECT_EQ(pair.client.address().toString(), pair.accepted.peerAddress().toString());
    EXPECT_EQ("127.0.0.1", pair.accepted.address().host().toString());

    EXPECT_EQ(5, pair.client.sendBytes("hello", 5));
    // Delivery takes a moment even on loopback. Without this wait, available() could be asked
    // before the five bytes have come.
    ASSERT_TRUE(pair.accepted.poll(LONG_WAIT, Socket::SELECT_READ));
    EXPECT_EQ(5, pair.accepted.impl()->available());
    char buffer[16];
    EXPECT_EQ(5, pair.accepted.receiveBytes(buffer, sizeof(buffer)));
    EXPECT_EQ("hello", std::string(buffer, 5));

    // All five bytes have been read, so a poll that does not wait finds nothing.
    EXPECT_FALSE(pair.accepted.poll(Timespan(0), Socket::SELECT_READ));
    pair.client.shutdownSend();
    // The end of the peer's data is a return of 0, not an exception.
    EXPECT_EQ(0, pair.accepted.receiveBytes(buffer, sizeof(buffer)));
}

TEST(SocketImpl, ReceiveTimesOut)
{
    LoopbackPair pair;
    pair.accepted.setReceiveTimeout(Timespan(1, 500000));
    EXPECT_EQ(Timespan(1, 500000), pair.accepted.impl()->getReceiveTimeout());
    // 999 microseconds is too little to be kept and reads back as zero, whereas the 1.5 seconds
    // above came back exactly.
    pair.accepted.setReceiveTimeout(Timespan(999));
    EXPECT_EQ(Timespan(0), pair.accepted.impl()->getReceiveTimeout());
    pair.accepted.setSendTimeout(Timespan(2, 0)); // whole kernel ticks at every tick rate
    EXPECT_EQ(Timespan(2, 0), pair.accepted.impl()->getSendTimeout());

    char buffer[4];
    // The zero left by the check above has to be replaced before the receive, which must give up
    // after 50 ms because the client has sent nothing.
    pair.accepted.setReceiveTimeout(Timespan(0, 50000));
    try
    {
        pair.accepted.receiveBytes(buffer, sizeof(buffer));
        ADD_FAILURE();
    }
    catch (const TimeoutException& exc)
    {
        // The time limit ran out in the socket code, so there is neither a platform code nor a
        // text, unlike ETIMEDOUT in the error table.
        EXPECT_EQ(0, exc.code());
        EXPECT_EQ("", exc.message());
    }
    pair.client.impl()->setBlocking(false);
    EXPECT_FALSE(pair.client.impl()->getBlocking());
    // A non-blocking receive with nothing to read counts as a timeout, too. It does not give the
    // "Operation would block" error that a non-blocking send ends with.
    EXPECT_THROW(pair.client.receiveBytes(buffer, sizeof(buffer)), TimeoutException);
}

TEST(SocketImpl, ReportsRefusedConnections)
{
    SocketAddress address = closedPort();
    StreamSocket socket;
    try
    {
        socket.connect(address);
        ADD_FAILURE();
    }
    catch (const ConnectionRefusedException& exc)
    {
        // The plain connect fails in the call itself and names the address it tried.
        EXPECT_EQ(address.toString(), exc.message());
        EXPECT_EQ(ECONNREFUSED, exc.code());
    }
    // Noticed while waiting: no address in the message.
    StreamSocket timed;
    try
    {
        timed.connect(address, LONG_WAIT);
        ADD_FAILURE();
    }
    catch (const ConnectionRefusedException& exc)
    {
        EXPECT_EQ("", exc.message());
    }
    // A connect with a time limit must hand the socket back in blocking mode, also when it fails.
    EXPECT_TRUE(timed.impl()->getBlocking());
}

TEST(SocketImpl, ConnectWithATimeLimitGivesUp)
{
    // A listener whose accept queue is full drops further connection requests,
    // so a connect to it waits without an answer.
    ServerSocket server;
    server.bind(SocketAddress("127.0.0.1", 0));
    // The smallest queue that can be asked for, so that few clients are needed to fill it.
    server.listen(0);
    std::vector<StreamSocket> waiting;
    bool full = false;
    for (int i = 0; i < 32 && !full; ++i)
    {
        StreamSocket client;
        client.connectNB(server.address());
        // connectNB returns before the connection stands, and the socket becomes writable once it
        // does. The first client that is not writable within 200 ms shows that the queue is full,
        // which ends the loop.
        full = !client.poll(SHORT_WAIT, Socket::SELECT_WRITE);
        // The copy shares the client's descriptor and keeps it open after the loop's own handle is
        // gone.
        waiting.push_back(client);
    }
    ASSERT_TRUE(full) << "the listener kept accepting connection requests";

    StreamSocket socket;
    try
    {
        socket.connect(server.address(), SHORT_WAIT);
        ADD_FAILURE();
    }
    catch (const TimeoutException& exc)
    {
        EXPECT_EQ("connect timed out: " + server.address().toString(), exc.message());
        EXPECT_EQ(0, exc.code());
    }
    EXPECT_TRUE(socket.impl()->getBlocking());
    // Giving up does not close the socket: it keeps its descriptor and is blocking again.
    EXPECT_TRUE(socket.impl()->initialized());
}

TEST(Socket, SelectKeepsOnlyReadySockets)
{
    Socket::SocketList readList, writeList, exceptList;
    // With nothing to watch, select returns at once instead of sleeping through the hour it was
    // given.
    EXPECT_EQ(0, Socket::select(readList, writeList, exceptList, Timespan(3600, 0)));

    LoopbackPair pair;
    StreamSocket unopened;
    pair.client.sendBytes("x", 1);
    // The byte must have arrived before select is asked, or the accepted socket might be missing
    // from the result.
    ASSERT_TRUE(pair.accepted.poll(LONG_WAIT, Socket::SELECT_READ));

    readList = {pair.accepted, pair.client, pair.accepted, unopened};
    writeList = {pair.client, unopened};
    exceptList = {pair.client};
    // The accepted socket counts once in its set, the client once in the write set.
    EXPECT_EQ(2, Socket::select(readList, writeList, exceptList, LONG_WAIT));
    // The list keeps both entries of the accepted socket although it counted once, so the result
    // of 2 stands for three entries left in the lists. The client has nothing to read and the
    // unopened socket has no descriptor, so both are dropped.
    ASSERT_EQ(2u, readList.size());
    EXPECT_TRUE(readList[0] == pair.accepted && readList[1] == pair.accepted);
    ASSERT_EQ(1u, writeList.size());
    EXPECT_TRUE(writeList[0] == pair.client);
    EXPECT_TRUE(exceptList.empty());

    readList = {unopened};
    EXPECT_EQ(0, Socket::select(readList, writeList = {}, exceptList, LONG_WAIT));
    // A result of 0 therefore does not promise emptied lists.
    EXPECT_EQ(1u, readList.size()); // no descriptor anywhere: left as it was
}

TEST(SocketImpl, OptionsReadBack)
{
    LoopbackPair pair;
    SocketImpl* pImpl = pair.client.impl();
    bool on = false;
    int seconds = 0;
    pImpl->setLinger(true, 5);
    pImpl->getLinger(on, seconds);
    EXPECT_TRUE(on);
    EXPECT_EQ(5, seconds);

    // Each option is set on and then off, so that neither a setter without effect nor a getter
    // with a fixed answer can pass.
    const struct
    {
        const char* name;
        std::function<void(bool)> set;
        std::function<bool()> get;
    } flags[] = {
        {"noDelay", [&](bool f) { pImpl->setNoDelay(f); }, [&] { return pImpl->getNoDelay(); }},
        {"keepAlive", [&](bool f) { pImpl->setKeepAlive(f); }, [&] { return pImpl->getKeepAlive(); }},
        {"reuseAddress", [&](bool f) { pImpl->setReuseAddress(f); },
         [&] { return pImpl->getReuseAddress(); }},
        {"oobInline", [&](bool f) { pImpl->setOOBInline(f); }, [&] { return pImpl->getOOBInline(); }},
    };
    for (const auto& flag : flags)
    {
        flag.set(true);
        EXPECT_TRUE(flag.get()) << flag.name;
        flag.set(false);
        EXPECT_FALSE(flag.get()) << flag.name;
    }
    pImpl->setReusePort(true);
    // Setting this option raises no error but has no effect that can be read back.
    EXPECT_FALSE(pImpl->getReusePort());
    pImpl->setReceiveBufferSize(65536);
    // The system may reserve more than was asked for, so only a lower bound can be checked.
    EXPECT_GE(pImpl->getReceiveBufferSize(), 65536);
    pImpl->setSendBufferSize(65536);
    EXPECT_GE(pImpl->getSendBufferSize(), 65536);

    EXPECT_FALSE(pair.client.secure());
    EXPECT_FALSE(Socket::supportsIPv6());
    try
    {
        pImpl->bind6(SocketAddress(), true, true);
        ADD_FAILURE();
    }
    catch (const NotImplementedException& exc)
    {
        EXPECT_EQ("No IPv6 support available", exc.message());
    }
}

TEST(Socket, CopiesShareOneDescriptor)
{
    // Whatever the block below creates has to give back its references by the end of the block.
    int before = networkReferenceCount();
    {
        LoopbackPair pair;
        Socket copy(pair.client);
        Socket other;
        other = copy;
        // Assigning a handle to itself must not release the implementation it holds.
        other = other;
        EXPECT_EQ(pair.client.impl(), other.impl());
        EXPECT_EQ(pair.client.sockfd(), other.sockfd());
        // Neither handle orders before the other, so ordered containers treat the copies as the
        // same key.
        EXPECT_FALSE(pair.client < other || other < pair.client);
        other.close();
        // A close through one copy closes the socket for all of them.
        EXPECT_EQ(KIVO_INVALID_SOCKET, pair.client.sockfd());
    }
    EXPECT_EQ(before, networkReferenceCount());
}
