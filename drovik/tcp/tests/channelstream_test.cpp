#include "kivo/drovik/tcp/channelstream.h"

#include "tcptestsupport.h"

#include <gtest/gtest.h>

#include "kivo/format.h"

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Kivo::Drovik::TCP;
using namespace Kivo::Drovik::TCP::Testing;
using Kivo::Test::waitUntil;

namespace
{

struct FrameShape
{
    std::size_t size;
    Kivo::UInt16 flags;
};

} // namespace

class ChannelStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pair.start());
        server->pushFrameHandler(pRecorder);
    }

    void TearDown() override { server->popFrameHandler(pRecorder); }

    // The frames the server received, once `count` have arrived.
    std::vector<FrameShape> received(std::size_t count)
    {
        EXPECT_TRUE(waitUntil([&] { return pRecorder->count() >= count; }));
        std::vector<FrameShape> shapes;
        for (const auto& f : pRecorder->frames())
            shapes.push_back({f.payload.size(), f.flags});
        return shapes;
    }

    ProtocolPair pair;
    RunningConnection& client = pair.client;
    RunningConnection& server = pair.server;
    Kivo::AutoPtr<FrameRecorder> pRecorder = new FrameRecorder(5);
};

TEST_F(ChannelStreamTest, MessagesAreCutIntoFullFramesAndALastOne)
{
    const struct
    {
        std::size_t length;
        Kivo::UInt16 flags;
        std::vector<FrameShape> frames;
    } cases[] = {
        {2500, 0, {{1012, 0x0000}, {1012, 0x0002}, {476, 0x0003}}},
        {1012, 0, {{1012, 0x0000}, {0, 0x0003}}},
        {0, 0, {{0, 0x0001}}},
        {2500, 0x000C, {{1012, 0x000C}, {1012, 0x000E}, {476, 0x000F}}},
        {100, 0x000C, {{100, 0x000D}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        Kivo::AutoPtr<FrameRecorder> pRecorder = new FrameRecorder(5);
        server->pushFrameHandler(pRecorder);
        {
            ChannelOutputStream out(client.ptr(), FRAME_TYPE_REQU, 5, c.flags);
            out << std::string(c.length, 'x');
            out.close();
            out.close();
        }
        ASSERT_TRUE(waitUntil([&] { return pRecorder->count() >= c.frames.size(); }));
        Kivo::Thread::sleep(50);
        auto frames = pRecorder->frames();
        ASSERT_EQ(frames.size(), c.frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i)
        {
            EXPECT_EQ(frames[i].type, FRAME_TYPE_REQU);
            EXPECT_EQ(frames[i].payload.size(), c.frames[i].size);
            EXPECT_EQ(frames[i].flags, c.frames[i].flags);
        }
        server->popFrameHandler(pRecorder);
    }
}

TEST_F(ChannelStreamTest, DestroyingAnUnclosedStreamSendsTheLastFrame)
{
    {
        ChannelOutputStream out(client.ptr(), FRAME_TYPE_REQU, 5, 0);
        out << "abc";
    }
    auto frames = received(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size, 3u);
    EXPECT_EQ(frames[0].flags, FRAME_FLAG_EOM);
}

TEST_F(ChannelStreamTest, FailingCloseThrowsButDestructorDoesNot)
{
    ChannelOutputStream* pOut = new ChannelOutputStream(client.ptr(), FRAME_TYPE_REQU, 5, 0);
    client->close();
    ASSERT_TRUE(client.join());
    *pOut << "abc";
    EXPECT_THROW(pOut->close(), Kivo::IllegalStateException);
    // Nothing left to send: writing now fails inside the buffer.
    *pOut << std::string(2000, 'x');
    EXPECT_TRUE(pOut->bad());
    delete pOut;
}

TEST_F(ChannelStreamTest, InputStreamReadsOneMessageAndLeavesTheHandlerStack)
{
    std::string message(2500, '\0');
    for (std::size_t i = 0; i < message.size(); ++i)
        message[i] = static_cast<char>(i * 7);

    ChannelInputStream in(server.ptr(), FRAME_TYPE_REQU, 9, Kivo::Timespan(5, 0));
    ASSERT_TRUE(in.rdbuf()->queue());
    {
        ChannelOutputStream out(client.ptr(), FRAME_TYPE_REQU, 9, 0);
        out << message;
    }
    std::ostringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), message);
    EXPECT_FALSE(in.rdbuf()->queue());

    // A later frame of that channel finds no queue any more.
    LogRecorder log("Drovik.TCP.Connection");
    {
        ChannelOutputStream out(client.ptr(), FRAME_TYPE_REQU, 9, 0);
        out << "late";
    }
    EXPECT_TRUE(log.waitFor("No handler for frame with type=52455155, channel=00000009."));
}

// A stream on a channel allocated with its queue (a call's reply) ends with
// the message's last frame, without waiting for its time-out, and keeps the
// queue and the channel until it is released.
TEST_F(ChannelStreamTest, InputStreamOnANewChannelEndsWithTheLastFrameAndHoldsItUntilReleased)
{
    ChannelInputStream in(server.ptr(), FRAME_TYPE_REQU, 9, Kivo::Timespan(5, 0));
    const Kivo::UInt32 channel = in.reopenOnNewChannel(server.ptr(), FRAME_TYPE_REQU, Kivo::Timespan(30, 0));
    EXPECT_EQ(in.rdbuf()->heldChannel(), channel);
    const std::string message(1500, 'r');
    {
        ChannelOutputStream out(client.ptr(), FRAME_TYPE_REQU, channel, 0);
        out << message;
    }
    const auto start = std::chrono::steady_clock::now();
    std::ostringstream got;
    got << in.rdbuf();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(got.str(), message);
    EXPECT_TRUE(in.rdbuf()->queue());
    EXPECT_GT(server->allocChannel(), channel);

    in.release();
    EXPECT_EQ(in.rdbuf()->heldChannel(), 0u);
    LogRecorder log("Drovik.TCP.Connection");
    {
        ChannelOutputStream out(client.ptr(), FRAME_TYPE_REQU, channel, 0);
        out << "late";
    }
    EXPECT_TRUE(log.waitFor(Kivo::format("No handler for frame with type=52455155, channel=%08x.", channel)));
}

TEST_F(ChannelStreamTest, InputStreamWithoutFramesEndsAfterItsTimeout)
{
    ChannelInputStream in(server.ptr(), FRAME_TYPE_REPL, 11, Kivo::Timespan(1, 0));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(in.get(), std::char_traits<char>::eof());
    auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(waited.count(), 900);
    EXPECT_LE(waited.count(), 5000);
    EXPECT_TRUE(in.rdbuf()->queue());
}

TEST_F(ChannelStreamTest, ReopenedOutputStreamSendsOnlyTheNextMessage)
{
    Kivo::AutoPtr<FrameRecorder> pOther = new FrameRecorder(6);
    server->pushFrameHandler(pOther);
    ChannelOutputStream out(client.ptr(), FRAME_TYPE_REQU, 6, 0);
    out << "dropped";
    // Released unsent: nothing of it leaves.
    out.release();
    out.reopen(client.ptr(), FRAME_TYPE_REPL, 5, 0x000C);
    out << "next";
    out.close();
    // finish ends a message left open, as the destructor would.
    out.reopen(client.ptr(), FRAME_TYPE_REQU, 5, 0);
    out << "open";
    out.finish();

    ASSERT_TRUE(waitUntil([&] { return pRecorder->count() >= 2; }));
    Kivo::Thread::sleep(50);
    auto frames = pRecorder->frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].type, FRAME_TYPE_REPL);
    EXPECT_EQ(frames[0].payload, "next");
    EXPECT_EQ(frames[0].flags, 0x000D);
    EXPECT_EQ(frames[1].type, FRAME_TYPE_REQU);
    EXPECT_EQ(frames[1].payload, "open");
    EXPECT_EQ(frames[1].flags, FRAME_FLAG_EOM);
    EXPECT_EQ(pOther->count(), 0u);
    server->popFrameHandler(pOther);
}

TEST_F(ChannelStreamTest, ReopenedInputStreamReadsOnlyTheNextMessage)
{
    const auto send = [&](Kivo::UInt32 channel, const std::string& message)
    {
        ChannelOutputStream out(client.ptr(), FRAME_TYPE_REQU, channel, 0);
        out << message;
    };
    ChannelInputStream in(server.ptr(), FRAME_TYPE_REQU, 9, Kivo::Timespan(5, 0));
    // Three frames, of which only the first is read.
    send(9, std::string(2500, 'f'));
    char head[5];
    ASSERT_TRUE(in.read(head, sizeof(head)));
    Kivo::Thread::sleep(100);
    // The unread rest goes with the release, frames still queued too, and
    // the queue leaves the handler stack.
    in.release();
    EXPECT_FALSE(in.rdbuf()->queue());

    for (Kivo::UInt32 channel : {10u, 11u})
    {
        SCOPED_TRACE(channel);
        // The end of the last message does not end the next one.
        in.reopen(server.ptr(), FRAME_TYPE_REQU, channel, Kivo::Timespan(5, 0));
        ASSERT_TRUE(in.rdbuf()->queue());
        const std::string message = "message " + std::to_string(channel);
        send(channel, message);
        std::string got;
        std::getline(in, got, '\0');
        EXPECT_EQ(got, message);
        EXPECT_TRUE(in.eof());
        EXPECT_FALSE(in.rdbuf()->queue());
        in.release();
    }
}

// A message whole in its frame is read from that frame: the stream ends
// with it and registers nothing that would take the channel's later frames.
TEST_F(ChannelStreamTest, InputStreamReadsAMessageWholeInItsFrame)
{
    const auto wholeFrame = [](const std::string& message)
    {
        Frame::Ptr pFrame = new Frame(FRAME_TYPE_REQU, 5, FRAME_FLAG_EOM, FRAME_DEFAULT_BUFFER_SIZE);
        std::copy(message.begin(), message.end(), pFrame->payloadBegin());
        pFrame->setPayloadSize(static_cast<Kivo::UInt16>(message.size()));
        return pFrame;
    };
    ChannelInputStream in(server.ptr(), FRAME_TYPE_REQU, 5, Kivo::Timespan(5, 0));
    for (const std::string& message : {std::string("first message"), std::string(), std::string(1012, 'w')})
    {
        SCOPED_TRACE(message.size());
        in.reopen(server.ptr(), wholeFrame(message));
        EXPECT_FALSE(in.rdbuf()->queue());
        std::ostringstream got;
        if (!message.empty())
            got << in.rdbuf();
        EXPECT_EQ(got.str(), message);
        EXPECT_EQ(std::char_traits<char>::eof(), in.peek());
        in.release();
    }

    // While a message is held unread, frames of the channel still reach
    // the handlers on the stack; released unread, it leaves nothing behind
    // for the next one.
    in.reopen(server.ptr(), wholeFrame("never read"));
    {
        ChannelOutputStream out(client.ptr(), FRAME_TYPE_REQU, 5, 0);
        out << "late";
    }
    const auto shapes = received(1);
    ASSERT_EQ(1u, shapes.size());
    EXPECT_EQ(4u, shapes[0].size);
    in.release();
    in.reopen(server.ptr(), wholeFrame("next"));
    std::string next;
    std::getline(in, next, '\0');
    EXPECT_EQ("next", next);
}

TEST_F(ChannelStreamTest, CallerReadingTheSocketItselfLeavesFramesToNewerHandlers)
{
    // On a client connection a waiting reader reads the socket itself.
    ChannelInputStream in(client.ptr(), FRAME_TYPE_REPL, 12, Kivo::Timespan(1, 0));
    Kivo::AutoPtr<FrameRecorder> pNewer = new FrameRecorder(12);
    client->pushFrameHandler(pNewer);
    int first = 0;
    std::thread reader([&] { first = in.get(); });
    // Past the reader routine's receive time-out: the waiting caller reads.
    Kivo::Thread::sleep(400);
    {
        ChannelOutputStream out(server.ptr(), FRAME_TYPE_REPL, 12, 0);
        out << "taken";
    }
    reader.join();
    EXPECT_EQ(first, std::char_traits<char>::eof());
    EXPECT_EQ(pNewer->count(), 1u);
    client->popFrameHandler(pNewer);

    // Its own frames reach it whole and in order.
    std::string message(2500, '\0');
    for (std::size_t i = 0; i < message.size(); ++i)
        message[i] = static_cast<char>('a' + i % 26);
    {
        ChannelOutputStream out(server.ptr(), FRAME_TYPE_REPL, 12, 0);
        out << message;
    }
    in.clear();
    std::ostringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), message);
}
