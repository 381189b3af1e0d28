/*
 * Runs connections over real socket pairs and checks what they do to bytes, log, state and events.
 * A peer is either a raw socket, to which the tests write hand-made frames, or a second connection
 * of the same protocol. Each connection works on a thread of its own, so the tests start it, get
 * through the HELO exchange with waitReady(), act, and then join it or poll before they look at a
 * result. A frame is written by hand as four type bytes, four channel bytes, two flag bytes, two
 * size bytes and then the payload, so the shortest is 12 bytes long.
 */
#include "kivo/drovik/tcp/channelstream.h"
#include "kivo/drovik/tcp/connection.h"
#include "kivo/drovik/tcp/framequeue.h"

#include "kivo/drovik/drovikexception.h"
#include "kivo/exception.h"
#include "kivo/net/netexception.h"
#include "kivo/thread.h"
#include "tcptestsupport.h"

#include <gtest/gtest.h>

#include "kivo/delegate.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Kivo::Drovik::TCP;
using namespace Kivo::Drovik::TCP::Testing;
using Kivo::Test::waitUntil;

namespace
{

// An upper limit of five seconds for a handshake, not a delay: a test goes on as soon as the
// connection is ready.
const Kivo::Timespan READY_WAIT(5, 0);

// Takes int rather than char so that values above 127, such as 0xF5, and character literals fit in
// one list. Each value becomes exactly one byte, so values have to stay within 0 to 255. Zeros are
// kept, because the string is built byte by byte and not from a terminated literal.
std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// The raw HELO of a peer without capabilities.
const std::string PLAIN_HELO = bytes({0x48, 0x45, 0x4C, 0x4F, 0, 0, 0, 0, 0, 1, 0, 4, 1, 0, 0, 0});

// Collects bytes until n have come, since TCP may hand them over in smaller pieces. If the peer
// ends the stream first, the shorter string is returned and the caller's comparison fails. The
// five-second receive time-out stays set on the socket afterwards.
std::string receiveExactly(Kivo::Net::StreamSocket& socket, int n)
{
    std::string result;
    char buffer[256];
    socket.setReceiveTimeout(Kivo::Timespan(5, 0));
    while (static_cast<int>(result.size()) < n)
    {
        // The limit is the smaller of the buffer and what is still missing, so bytes behind the
        // n-th stay in the socket for the next read. For n = 300 the first call asks for 256
        // bytes; if it gets them, the second asks for 44.
        int got =
            socket.receiveBytes(buffer, std::min<int>(sizeof(buffer), n - static_cast<int>(result.size())));
        if (got <= 0)
            break;
        result.append(buffer, static_cast<std::size_t>(got));
    }
    return result;
}

void sendRaw(Kivo::Net::StreamSocket& socket, const std::string& data)
{
    socket.sendBytes(data.data(), static_cast<int>(data.size()));
}

// Records the order of a connection's events.
struct EventLog
{
    // Has to be called before the connection starts, or "established" may be missed. The delegates
    // point at this object, which therefore has to outlive the connection.
    void attach(Connection& connection)
    {
        connection.connectionEstablished +=
            Kivo::Delegate<EventLog, Connection::Ptr>(this, &EventLog::onEstablished);
        connection.connectionClosing += Kivo::Delegate<EventLog, Connection::Ptr>(this, &EventLog::onClosing);
        connection.connectionClosed += Kivo::Delegate<EventLog, Connection::Ptr>(this, &EventLog::onClosed);
        connection.connectionAborted += Kivo::Delegate<EventLog, Connection::Ptr>(this, &EventLog::onAborted);
    }
    void add(const std::string& what)
    {
        // Events can be fired by a connection's own thread while the test thread reads the string.
        Kivo::FastMutex::ScopedLock lock(mutex);
        // The separator lets a test compare the whole order at once, for example
        // "established;closing;closed;". A repeated or extra event shows up as well.
        events += what + ";";
    }
    std::string get()
    {
        Kivo::FastMutex::ScopedLock lock(mutex);
        return events;
    }
    void onEstablished(const void*, Connection::Ptr&) { add("established"); }
    void onClosing(const void*, Connection::Ptr&) { add("closing"); }
    void onClosed(const void*, Connection::Ptr&) { add("closed"); }
    void onAborted(const void*, Connection::Ptr&) { add("aborted"); }

    Kivo::FastMutex mutex;
    std::string events;
};

} // namespace

// The peer answers with minor version 7 where the client announced 0; only the major version has
// to agree.
TEST(ConnectionHandshakeTest, ClientSendsPlainHeloAndAcceptsNewerMinorVersion)
{
    SocketPair sockets;
    RunningConnection client(sockets.client, Connection::MODE_CLIENT);
    client.start();
    // Read before the peer has sent anything, which shows that a client speaks first. The 16 bytes
    // are the 12-byte header and a payload of two version bytes and a two-byte capability count.
    EXPECT_EQ(receiveExactly(sockets.accepted, 16), PLAIN_HELO);

    // Version 1.7 with one capability 0x01020304.
    sendRaw(sockets.accepted,
            bytes({0x48, 0x45, 0x4C, 0x4F, 0, 0, 0, 0, 0, 1, 0, 8, 1, 7, 0, 1, 1, 2, 3, 4}));
    ASSERT_TRUE(client->waitReady(READY_WAIT));
    EXPECT_EQ(client->state(), Connection::STATE_ESTABLISHED);
    EXPECT_TRUE(client->peerHasCapability(0x01020304));
    EXPECT_FALSE(client->peerHasCapability(5));
    // A bare BYE frame on channel 0 without payload. It lets the connection end as CLOSED; a
    // socket closed without it would lead to ABORTED.
    sendRaw(sockets.accepted, bytes({0x42, 0x59, 0x45, 0x21, 0, 0, 0, 0, 0, 1, 0, 0}));
    EXPECT_TRUE(client.join());
    EXPECT_EQ(client->state(), Connection::STATE_CLOSED);
}

TEST(ConnectionHandshakeTest, OwnCapabilitiesAreAnnouncedInAscendingOrder)
{
    SocketPair sockets;
    RunningConnection client(sockets.client, Connection::MODE_CLIENT);
    // Capabilities are added before start(), since the HELO that lists them goes out once the
    // connection runs. They are added as 9, 2 and expected as 2, 9.
    client->addCapability(9);
    client->addCapability(2);
    EXPECT_TRUE(client->hasCapability(9));
    client.start();
    // 24 bytes are the 12-byte header, version, count and two capabilities of four bytes each, so
    // the size field holds 2 + 2 + 2 * 4 = 12.
    EXPECT_EQ(receiveExactly(sockets.accepted, 24),
              bytes({0x48, 0x45, 0x4C, 0x4F, 0, 0, 0, 0, 0, 1, 0, 12, 1, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 9}));
}

TEST(ConnectionHandshakeTest, MalformedHeloFailsTheHandshake)
{
    // Each row breaks one rule: a different frame type first, flags of 3 instead of 1, major
    // version 2, a count of two capabilities with bytes for only one (4 + 2 * 4 = 12 are needed,
    // the size says 8), and a payload of two bytes that ends before the count.
    const struct
    {
        std::string helo;
        std::string message;
    } cases[] = {
        {bytes({0x52, 0x45, 0x51, 0x55, 0, 0, 0, 1, 0, 1, 0, 0}), "Unexpected frame received: 52455155"},
        {bytes({0x48, 0x45, 0x4C, 0x4F, 0, 0, 0, 0, 0, 3, 0, 4, 1, 0, 0, 0}),
         "HELO frame must have EOM flag set"},
        {bytes({0x48, 0x45, 0x4C, 0x4F, 0, 0, 0, 0, 0, 1, 0, 4, 2, 0, 0, 0}),
         "Unsupported protocol version: 2.0"},
        {bytes({0x48, 0x45, 0x4C, 0x4F, 0, 0, 0, 0, 0, 1, 0, 8, 1, 0, 0, 2, 0, 0, 0, 1}),
         "Invalid HELO frame received"},
        {bytes({0x48, 0x45, 0x4C, 0x4F, 0, 0, 0, 0, 0, 1, 0, 2, 1, 0}), "Invalid HELO frame received"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Created before the server starts, because the message is logged while the server's
        // thread runs.
        LogRecorder log("Drovik.TCP.Connection");
        SocketPair sockets;
        RunningConnection server(sockets.accepted, Connection::MODE_SERVER);
        server.start();
        sendRaw(sockets.client, c.helo);
        ASSERT_TRUE(server.join());
        EXPECT_TRUE(log.contains(c.message));
        EXPECT_FALSE(server->waitReady(Kivo::Timespan(0)));
        // A failed handshake leaves the state where it was: the connection becomes neither CLOSED
        // nor ABORTED, although its thread has ended. A caller has to tell this case by
        // waitReady() returning false.
        EXPECT_EQ(server->state(), Connection::STATE_HANDSHAKE);
    }
}

TEST(ConnectionHandshakeTest, SilentPeerTimesOutAndCloseBeforeHandshakeHasNoEffect)
{
    LogRecorder log("Drovik.TCP.Connection");
    SocketPair sockets;
    RunningConnection server(sockets.accepted, Connection::MODE_SERVER);
    server.start();
    // The connection is not established yet, so this neither ends the routine early nor changes
    // the reason logged: it still runs until the HELO time-out.
    server->close();
    ASSERT_TRUE(server.join());
    EXPECT_TRUE(log.contains("Timeout waiting for HELO frame"));
    EXPECT_FALSE(server->waitReady(Kivo::Timespan(0)));
}

TEST(ConnectionHandshakeTest, WholeHELOMustArriveWithinTheHandshakeTimeout)
{
    // A HELO sent a byte at a time, each byte well within the socket's own
    // receive time-out, still has to be complete by the deadline.
    struct Case
    {
        const char* name;
        int byteGapMs; // 0: nothing is sent
    };
    for (const Case& c : {Case{"silent", 0}, Case{"trickled", 60}})
    {
        SCOPED_TRACE(c.name);
        LogRecorder log("Drovik.TCP.Connection");
        SocketPair sockets;
        RunningConnection server(sockets.accepted, Connection::MODE_SERVER);
        // 300 ms. Trickling all 16 bytes at 60 ms each takes at least 960 ms, so the deadline
        // passes in the middle of the HELO. If every byte renewed the time-out, the HELO would be
        // completed and the checks below would fail.
        server->setHandshakeTimeout(Kivo::Timespan(0, 300000));
        const auto start = std::chrono::steady_clock::now();
        server.start();
        // A gap of 0 skips the loop entirely, which is the silent case. The loop also stops once
        // the server is ready, so a wrongly accepted HELO is not followed by more bytes.
        for (std::size_t i = 0; c.byteGapMs > 0 && i < PLAIN_HELO.size() && !server->waitReady(0); ++i)
        {
            Kivo::Thread::sleep(c.byteGapMs);
            // Once the deadline has passed the server may have closed its socket, and sending to
            // it can then fail. That is an expected end of the trickle and not an error of the
            // test.
            try
            {
                sendRaw(sockets.client, PLAIN_HELO.substr(i, 1));
            }
            catch (const Kivo::Exception&)
            {
                break;
            }
        }
        ASSERT_TRUE(server.join());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
        EXPECT_TRUE(log.contains("Timeout waiting for HELO frame"));
        EXPECT_FALSE(server->waitReady(Kivo::Timespan(0)));
    }
}

// Two connections of the protocol talking to each other.
class ConnectionPairTest : public ::testing::Test
{
protected:
    // The logs are attached before start(), so that "established" is recorded on both sides.
    void SetUp() override
    {
        clientEvents.attach(*client);
        serverEvents.attach(*server);
        ASSERT_TRUE(pair.start());
    }

    // Declared first: the connections' destruction still fires events.
    EventLog clientEvents;
    EventLog serverEvents;
    ProtocolPair pair;
    // These references are bound to members of pair and so have to be declared after it.
    RunningConnection& client = pair.client;
    RunningConnection& server = pair.server;
};

TEST_F(ConnectionPairTest, ChannelsAscendAndAreNotReusedAtOnce)
{
    EXPECT_EQ(client->allocChannel(), 1u);
    EXPECT_EQ(client->allocChannel(), 2u);
    EXPECT_EQ(client->allocChannel(), 3u);
    // Channel 2 is free again, yet the next number is 4: allocation goes on from the last number
    // instead of filling the gap. Late frames for channel 2 therefore do not reach a new user
    // straight away.
    client->releaseChannel(2);
    EXPECT_EQ(client->allocChannel(), 4u);
    // Channel 0 carries the protocol's own frames, such as HELO and BYE, and cannot be released
    // like an allocated one.
    EXPECT_THROW(client->releaseChannel(0), Kivo::AssertionViolationException);
    // The two sides allocate independently.
    EXPECT_EQ(server->allocChannel(), 1u);
}

TEST_F(ConnectionPairTest, UnhandledFrameIsLoggedAndConnectionGoesOn)
{
    LogRecorder log("Drovik.TCP.Connection");
    // 12 is the size of the header alone, so this frame has no payload. No handler has been pushed
    // yet.
    client->sendFrame(new Frame(FRAME_TYPE_REQU, 1, FRAME_FLAG_EOM, 12));
    EXPECT_TRUE(log.waitFor("No handler for frame with type=52455155, channel=00000001."));
    EXPECT_EQ(server->state(), Connection::STATE_ESTABLISHED);

    Kivo::AutoPtr<FrameRecorder> pRecorder = new FrameRecorder(1);
    server->pushFrameHandler(pRecorder);
    // 64 is the room for the whole frame, header included. setPayloadSize() below sets the payload
    // to the five bytes that were copied in.
    Frame::Ptr pFrame = new Frame(FRAME_TYPE_REQU, 1, FRAME_FLAG_EOM, 64);
    std::memcpy(pFrame->payloadBegin(), "hello", 5);
    pFrame->setPayloadSize(5);
    client->sendFrame(pFrame);
    ASSERT_TRUE(waitUntil([&] { return pRecorder->count() == 1; }));
    EXPECT_EQ(pRecorder->frames()[0].payload, "hello");
    server->popFrameHandler(pRecorder);
}

TEST_F(ConnectionPairTest, FramesReachTheirHandlersWhateverTheStackSize)
{
    for (std::size_t depth : {2u, 8u, 9u, 20u})
    {
        SCOPED_TRACE(depth);
        // The oldest handler takes channel 1, the newest channel 2, those
        // between other channels.
        std::vector<Kivo::AutoPtr<FrameRecorder>> recorders;
        for (std::size_t i = 0; i < depth; ++i)
        {
            // For a depth of 9 this gives channel 1, then 101 to 107, then 2. The frame for
            // channel 1 has to get past all the newer handlers, the one for channel 2 none.
            const Kivo::UInt32 channel = i == 0 ? 1 : (i + 1 == depth ? 2 : Kivo::UInt32(100 + i));
            recorders.push_back(new FrameRecorder(channel));
            server->pushFrameHandler(recorders.back());
        }
        client->sendFrame(new Frame(FRAME_TYPE_REQU, 1, FRAME_FLAG_EOM, 12));
        client->sendFrame(new Frame(FRAME_TYPE_REQU, 2, FRAME_FLAG_EOM, 12));
        ASSERT_TRUE(
            waitUntil([&] { return recorders.front()->count() == 1 && recorders.back()->count() >= 1; }));
        // The wait above accepts one or more frames, so a second delivery to the newest handler is
        // reported here as a wrong count.
        EXPECT_EQ(recorders.back()->count(), 1u);
        // Handlers are taken off again so that the next depth starts without those of this one.
        for (auto& pRecorder : recorders)
            server->popFrameHandler(pRecorder);
    }
}

// Threads sending at once share the socket: each one's frames arrive
// whole and in order, whoever writes them.
TEST_F(ConnectionPairTest, MessagesOfManyThreadsAtOnceArriveWhole)
{
    const int SENDERS = 8;
    // Far more than one frame can hold: payloads of 1013 bytes are already refused, so each
    // message takes at least 40 frames, and those of different senders can mix on the socket.
    const std::size_t LENGTH = 40000;
    std::vector<Kivo::UInt32> channels;
    std::vector<std::unique_ptr<ChannelInputStream>> inputs;
    for (int i = 0; i < SENDERS; ++i)
    {
        // The client picks the channel and the server listens on the same number. All inputs exist
        // before the first sender starts, so no frame arrives without a receiver.
        channels.push_back(client->allocChannel());
        inputs.emplace_back(
            new ChannelInputStream(server.ptr(), FRAME_TYPE_REQU, channels.back(), Kivo::Timespan(10, 0)));
    }
    const auto message = [LENGTH](int sender)
    {
        std::string text(LENGTH, ' ');
        for (std::size_t i = 0; i < LENGTH; ++i)
            text[i] = static_cast<char>('a' + (i * 7 + static_cast<std::size_t>(sender)) % 26);
        return text;
    };
    std::vector<std::thread> senders;
    for (int i = 0; i < SENDERS; ++i)
    {
        senders.emplace_back(
            [&, i]
            {
                ChannelOutputStream out(client.ptr(), FRAME_TYPE_REQU, channels[i], 0);
                out << message(i);
                out.close();
            });
    }
    for (int i = 0; i < SENDERS; ++i)
    {
        // Reads to the end of the stream, which comes only when the sender has closed its output.
        // The inputs are drained one after the other while all the senders write, so frames for
        // later channels arrive before anyone reads them.
        std::string received((std::istreambuf_iterator<char>(*inputs[i])), std::istreambuf_iterator<char>());
        // Compared inside EXPECT_TRUE so that a failure prints the received length and not two
        // texts of 40000 characters.
        EXPECT_TRUE(received == message(i)) << "sender " << i << ": " << received.size() << " bytes";
    }
    for (std::thread& sender : senders)
        sender.join();
    EXPECT_EQ(server->state(), Connection::STATE_ESTABLISHED);
}

// Only the client calls close(); the server goes through the same events and also ends as CLOSED
// because it is sent a BYE.
TEST_F(ConnectionPairTest, CloseExchangesByeOnBothSides)
{
    client->close();
    ASSERT_TRUE(client.join());
    ASSERT_TRUE(server.join());
    EXPECT_EQ(client->state(), Connection::STATE_CLOSED);
    EXPECT_EQ(server->state(), Connection::STATE_CLOSED);
    EXPECT_EQ(clientEvents.get(), "established;closing;closed;");
    EXPECT_EQ(serverEvents.get(), "established;closing;closed;");
    EXPECT_THROW(client->sendFrame(new Frame(FRAME_TYPE_REQU, 1, FRAME_FLAG_EOM, 12)),
                 Kivo::IllegalStateException);
    // Ready stays set after the end.
    EXPECT_TRUE(client->waitReady(Kivo::Timespan(0)));
}

TEST_F(ConnectionPairTest, AbortEndsWithoutBye)
{
    client->abort();
    ASSERT_TRUE(client.join());
    EXPECT_EQ(client->state(), Connection::STATE_ABORTED);
    // No "closing" is fired: an abort goes straight from established to aborted.
    EXPECT_EQ(clientEvents.get(), "established;aborted;");
    ASSERT_TRUE(server.join());
    // The server sees the socket end without a BYE and aborts too, although nobody called abort()
    // on it.
    EXPECT_EQ(server->state(), Connection::STATE_ABORTED);
}

// A connection whose protocol frames a test may send.
class ProtocolSender : public Connection
{
public:
    using Connection::Connection;
    using Connection::sendProtocolFrame;

protected:
    // Protected, so such an object cannot live on the stack or be deleted directly; it is held by
    // an AutoPtr, as in the test below.
    ~ProtocolSender() override = default;
};

// Once the routine has closed the socket, nobody takes the writing role
// again: a frame sent fails with the socket's exception without being
// written, logged as sent or left waiting for a writer.
TEST(ConnectionClosedSocketTest, NoFrameIsWrittenOnceTheSocketIsClosed)
{
    SocketPair sockets;
    Kivo::AutoPtr<ProtocolSender> pClient = new ProtocolSender(sockets.client, Connection::MODE_CLIENT);
    RunningConnection server(sockets.accepted, Connection::MODE_SERVER);
    Kivo::Thread clientThread;
    server.start();
    // The connection itself is what the thread runs. The test starts the thread by hand because it
    // needs a ProtocolSender instead of the plain connection used on the server side.
    clientThread.start(*pClient);
    ASSERT_TRUE(pClient->waitReady(READY_WAIT));
    pClient->close();
    ASSERT_TRUE(clientThread.tryJoin(10000));
    ASSERT_EQ(pClient->state(), Connection::STATE_CLOSED);

    // Created only now, after the client's routine has ended, so the log cannot contain the
    // protocol frames of the handshake and the close, only what the two sends below add.
    LogRecorder log("Drovik.TCP.Connection");
    // The second round shows that the first failure left nothing behind: it has to fail in the
    // same way and not wait for a writer that no longer exists.
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_THROW(pClient->sendProtocolFrame(new Frame(FRAME_TYPE_BYE, 0, FRAME_FLAG_EOM, 12)),
                     Kivo::Net::InvalidSocketException);
    }
    EXPECT_FALSE(log.contains("Sending Protocol Frame"));
}

// A client connection whose peer is a raw socket of the test, established.
class ConnectionCallerReadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        client.start();
        EXPECT_EQ(receiveExactly(sockets.accepted, 16), PLAIN_HELO);
        sendRaw(sockets.accepted, PLAIN_HELO);
        ASSERT_TRUE(client->waitReady(READY_WAIT));
    }

    // The peer says goodbye and leaves: the connection ends at once.
    void TearDown() override
    {
        // The BYE has to come before the close, or the connection would abort on an unexpected end
        // of the stream.
        sendRaw(sockets.accepted, bytes({0x42, 0x59, 0x45, 0x21, 0, 0, 0, 0, 0, 1, 0, 0}));
        sockets.accepted.close();
    }

    // Declared before client, which is built from one of its sockets.
    SocketPair sockets;
    RunningConnection client{sockets.client, Connection::MODE_CLIENT};
};

// A caller that reads the socket itself and finds more of its own frames
// buffered behind its first leaves them to the next read: more of them than
// its queue holds all reach it, in order and at once.
TEST_F(ConnectionCallerReadingTest, OwnFramesBufferedBehindTheFirstAllArrive)
{
    ChannelInputStream in(client.ptr(), FRAME_TYPE_REPL, 7, Kivo::Timespan(5, 0));
    std::string got;
    std::thread reader(
        [&]
        {
            std::ostringstream message;
            // Copies until the stream ends, which is after the frame with the EOM flag, or gives
            // up after the stream's own time-out of five seconds.
            message << in.rdbuf();
            got = message.str();
        });
    // Past the reader routine's receive time-out: the waiting caller reads.
    Kivo::Thread::sleep(400);
    // Derived from the queue's limit so that the burst stays 50 frames too large for it if that
    // limit changes.
    const int FRAMES = FrameQueue::MAX_QUEUED_FRAMES + 50;
    std::string burst;
    std::string expected;
    for (int i = 0; i < FRAMES; ++i)
    {
        const char c = static_cast<char>('a' + i % 26);
        expected += c;
        // The first frame has no CONT flag, those after it have it, and only the last adds EOM. A
        // missing EOM would leave the reader waiting for more.
        const int flags = (i > 0 ? FRAME_FLAG_CONT : 0) | (i == FRAMES - 1 ? FRAME_FLAG_EOM : 0);
        burst += bytes({0x52, 0x45, 0x50, 0x4C, 0, 0, 0, 7, 0, flags, 0, 1}) + c;
    }
    const auto start = std::chrono::steady_clock::now();
    sendRaw(sockets.accepted, burst);
    // The join also makes it valid to read got, which the reader thread writes without a lock.
    reader.join();
    EXPECT_EQ(expected, got);
    // The limit lies below the stream's five-second time-out, so frames that are delivered only
    // after such a wait fail the test even if all of them arrive.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// The replies of many waiting callers in one read each reach their caller,
// whoever reads them; a handler pushed after a caller's queue still gets the
// frames of its channel first, and the caller those that come once it is
// gone.
TEST_F(ConnectionCallerReadingTest, RepliesOfManyCallersInOneReadReachTheirCallers)
{
    const std::size_t CALLERS = 8;
    const std::size_t OVERTAKEN = 3;
    // The queues of the callers after the overtaken one are newer than the
    // handler, those before it older.
    std::vector<std::unique_ptr<ChannelInputStream>> inputs;
    std::vector<Kivo::UInt32> channels;
    Kivo::AutoPtr<FrameRecorder> pRecorder;
    for (std::size_t i = 0; i < CALLERS; ++i)
    {
        // Each stream is opened on channel 1 and then moved to a channel of its own, whose number
        // is kept to address the reply to it.
        inputs.emplace_back(new ChannelInputStream(client.ptr(), FRAME_TYPE_REPL, 1, Kivo::Timespan(5, 0)));
        channels.push_back(
            inputs.back()->reopenOnNewChannel(client.ptr(), FRAME_TYPE_REPL, Kivo::Timespan(5, 0)));
        // Pushed right after the queue of caller 3, so the queues of callers 0 to 3 are older than
        // the handler and those of 4 to 7 newer.
        if (i == OVERTAKEN)
        {
            pRecorder = new FrameRecorder(channels[OVERTAKEN]);
            client->pushFrameHandler(pRecorder);
        }
    }
    // Sized before the threads start, so each one writes its own element and needs no lock.
    std::vector<std::string> got(CALLERS);
    std::vector<std::thread> callers;
    for (std::size_t i = 0; i < CALLERS; ++i)
    {
        callers.emplace_back(
            [&, i]
            {
                std::ostringstream message;
                message << inputs[i]->rdbuf();
                got[i] = message.str();
            });
    }
    const auto reply = [](Kivo::UInt32 channel, const std::string& text)
    {
        // The channel is written with its highest byte first: 258 becomes 0, 0, 1, 2. Only the low
        // byte of the size is filled in, so text must not be longer than 255 characters.
        return bytes({0x52, 0x45, 0x50, 0x4C, int(channel >> 24), int((channel >> 16) & 0xFF),
                      int((channel >> 8) & 0xFF), int(channel & 0xFF), 0, FRAME_FLAG_EOM, 0,
                      int(text.size())}) +
               text;
    };
    // Past the reader routine's receive time-out: the waiting callers read.
    Kivo::Thread::sleep(400);
    // All eight replies go out in one send, so a single read by one caller can pick up frames that
    // belong to the others.
    std::string burst;
    for (std::size_t i = 0; i < CALLERS; ++i)
        burst += reply(channels[i], "reply " + std::to_string(i));
    sendRaw(sockets.accepted, burst);
    // The handler must have taken "reply 3" before it is removed; popped earlier, it would leave
    // that reply to caller 3, who is to get "after".
    ASSERT_TRUE(waitUntil([&] { return pRecorder->count() == 1; }));
    client->popFrameHandler(pRecorder);
    // Caller 3 is still waiting, as its first reply went to the handler. With the handler gone,
    // this frame reaches the caller's own queue and lets its thread end.
    sendRaw(sockets.accepted, reply(channels[OVERTAKEN], "after"));
    for (std::thread& caller : callers)
        caller.join();
    for (std::size_t i = 0; i < CALLERS; ++i)
        EXPECT_EQ(got[i], i == OVERTAKEN ? "after" : "reply " + std::to_string(i)) << "caller " << i;
    EXPECT_EQ(pRecorder->frames()[0].payload, "reply " + std::to_string(OVERTAKEN));
}

TEST(ConnectionIdleTest, IdleConnectionClosesItselfOnlyWithATimeout)
{
    SocketPair sockets;
    RunningConnection client(sockets.client, Connection::MODE_CLIENT);
    RunningConnection server(sockets.accepted, Connection::MODE_SERVER);
    // Set on the client only, so the close has to come from that side.
    client->setIdleTimeout(Kivo::Timespan(1, 0));
    server.start();
    client.start();
    ASSERT_TRUE(client->waitReady(READY_WAIT));
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] { return client->state() != Connection::STATE_ESTABLISHED; }));
    auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // The clock starts only after waitReady() has returned, when part of the idle second may
    // already be over, hence a lower limit below 1000 ms.
    EXPECT_GE(elapsed.count(), 700);
    EXPECT_LE(elapsed.count(), 3000);
    ASSERT_TRUE(server.join());
    EXPECT_EQ(server->state(), Connection::STATE_CLOSED);
    // The server side has no idle time-out and stayed until the BYE.
    EXPECT_EQ(server->getIdleTimeout(), Kivo::Timespan(0));
}

TEST(ConnectionMalformedFrameTest, BadFramesAbortTheConnection)
{
    // The first two rows declare 1013 and 65535 bytes and are refused on the header alone, with
    // the peer still connected. Two rows stop inside a payload or a header and then close; the
    // empty one closes between frames, which gives a different message. The last row sends the
    // same bytes as the third but stays open, so only a time-out can end it.
    const struct
    {
        std::string data;
        bool closeAfter;
        std::string message;
    } cases[] = {
        {bytes({0x52, 0x45, 0x51, 0x55, 0, 0, 0, 1, 0, 1, 0x03, 0xF5}), false, "Invalid frame payload size"},
        {bytes({0x52, 0x45, 0x51, 0x55, 0, 0, 0, 1, 0, 1, 0xFF, 0xFF}), false, "Invalid frame payload size"},
        {bytes({0x52, 0x45, 0x51, 0x55, 0, 0, 0, 1, 0, 1, 0, 10, 'a', 'b'}), true,
         "Incomplete frame received"},
        {bytes({0x52, 0x45, 0x51}), true, "Incomplete frame received"},
        {std::string(), true, "Connection unexpectedly closed"},
        {bytes({0x52, 0x45, 0x51, 0x55, 0, 0, 0, 1, 0, 1, 0, 10, 'a', 'b'}), false, "Timeout"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        LogRecorder log("Drovik.TCP.Connection");
        SocketPair sockets;
        RunningConnection server(sockets.accepted, Connection::MODE_SERVER);
        server.start();
        sendRaw(sockets.client, PLAIN_HELO);
        ASSERT_TRUE(server->waitReady(READY_WAIT));
        // Takes the server's HELO off the socket before it may be closed. Closing a TCP socket
        // with unread data can reset the connection, and the server would then see an error
        // instead of the end of the stream.
        receiveExactly(sockets.client, 16);
        if (!c.data.empty())
            sendRaw(sockets.client, c.data);
        if (c.closeAfter)
            sockets.client.close();
        ASSERT_TRUE(server.join());
        EXPECT_EQ(server->state(), Connection::STATE_ABORTED);
        EXPECT_TRUE(log.contains("Aborting connection due to exception: "));
        EXPECT_TRUE(log.contains(c.message));
    }
}

namespace
{

// A server connection that records the frames of channel 1, greeted by a
// raw client.
struct GreetedServer
{
    GreetedServer()
    {
        // Pushed before the start, so that no frame of channel 1 can arrive without a handler.
        server->pushFrameHandler(pRecorder);
        server.start();
        sendRaw(sockets.client, PLAIN_HELO);
    }

    // Whether the handshake completed; the server's HELO has then been read.
    bool greeted()
    {
        if (!server->waitReady(READY_WAIT))
            return false;
        receiveExactly(sockets.client, 16);
        return true;
    }

    // server is built from sockets and so has to follow it. All three members are initialised
    // before the constructor's body uses them.
    SocketPair sockets;
    RunningConnection server{sockets.accepted, Connection::MODE_SERVER};
    Kivo::AutoPtr<FrameRecorder> pRecorder = new FrameRecorder(1);
};

} // namespace

// Payload sizes up to the largest a pool frame holds are taken, as the
// connection goes on; past it (the rows above) the connection ends before
// anything is read for the payload.
TEST(ConnectionMalformedFrameTest, FramesUpToTheLargestPayloadAreTaken)
{
    GreetedServer greeted;
    ASSERT_TRUE(greeted.greeted());
    Kivo::Net::StreamSocket& client = greeted.sockets.client;
    FrameRecorder* pRecorder = greeted.pRecorder.get();
    for (int size : {0, 1, static_cast<int>(FRAME_MAX_PAYLOAD_SIZE)})
    {
        // The size is split into its high and low byte: 1 gives 0, 1.
        std::string frame = bytes({0x52, 0x45, 0x51, 0x55, 0, 0, 0, 1, 0, 1, size >> 8, size & 0xFF});
        frame += std::string(static_cast<std::size_t>(size), 'p');
        sendRaw(client, frame);
    }
    // The frame without payload has to reach the handler too, otherwise the count stays at 2.
    ASSERT_TRUE(waitUntil([&] { return pRecorder->count() == 3; }));
    const auto frames = pRecorder->frames();
    EXPECT_EQ(frames[0].payload.size(), 0u);
    EXPECT_EQ(frames[1].payload.size(), 1u);
    EXPECT_EQ(frames[2].payload.size(), std::size_t(FRAME_MAX_PAYLOAD_SIZE));
    EXPECT_EQ(greeted.server->state(), Connection::STATE_ESTABLISHED);
}

TEST(ConnectionSlowPeerTest, FrameTricklingInWithinTheSocketTimeoutArrivesWhole)
{
    // The reader waits for frames in the receive itself, with the polling
    // interval as the socket's receive time-out; each piece of a started
    // frame still gets the longer socket time-out, however many of those
    // receive time-outs it spans.
    LogRecorder log("Drovik.TCP.Connection");
    SocketPair sockets;
    RunningConnection server(sockets.accepted, Connection::MODE_SERVER);
    Kivo::AutoPtr<FrameRecorder> pRecorder = new FrameRecorder(1);
    server->pushFrameHandler(pRecorder);
    server.start();
    sendRaw(sockets.client, PLAIN_HELO);
    ASSERT_TRUE(server->waitReady(READY_WAIT));
    receiveExactly(sockets.client, 16);
    // Header for a payload of four bytes. It is cut after six bytes, so the first gap falls inside
    // the header and the other two inside the payload "abcd".
    const std::string header = bytes({0x52, 0x45, 0x51, 0x55, 0, 0, 0, 1, 0, 1, 0, 4});
    // Pieces 300 ms apart, 900 ms for the whole frame.
    for (const std::string& piece :
         {header.substr(0, 6), header.substr(6) + "a", std::string("b"), std::string("cd")})
    {
        // Only the first piece goes out without a pause; the three others bring the 900 ms.
        if (piece != header.substr(0, 6))
            Kivo::Thread::sleep(300);
        sendRaw(sockets.client, piece);
    }
    ASSERT_TRUE(waitUntil([&] { return pRecorder->count() == 1; }));
    EXPECT_EQ(pRecorder->frames()[0].payload, "abcd");
    EXPECT_EQ(server->state(), Connection::STATE_ESTABLISHED);
    EXPECT_FALSE(log.contains("Aborting"));
    // The peer's socket is still open and silent, so the test ends the server itself; the log is
    // checked before that.
    server->abort();
    EXPECT_TRUE(server.join());
}
