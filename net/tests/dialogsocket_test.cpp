/*
 * Checks how a dialog socket cuts a byte stream into lines and status replies, and which bytes its
 * send calls put on the wire, with a plain stream socket as the peer. The tests that talk make a
 * fresh pair and write the peer's bytes first; many then shut down the peer's sending side, so
 * that a read meets the end of the stream instead of waiting. The last ones look at the read
 * buffer, which belongs to one object while the connection is shared by its copies.
 */
#include "kivo/exception.h"
#include "kivo/net/dialogsocket.h"
#include "kivo/net/serversocket.h"
#include "loopbackconnection.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kivo;
using namespace Kivo::Net;

namespace
{

// A dialog socket connected to a plain stream socket playing the peer.
struct DialogPair : Kivo::Test::LoopbackConnection<DialogSocket>
{
    void peerSends(const std::string& text) { accepted.sendBytes(text.data(), int(text.size())); }

    // What the peer received once the dialog side has closed.
    std::string peerReceivesAll()
    {
        // The loop below ends at the end of the stream, which comes only once this side stops
        // sending.
        client.shutdownSend();
        std::string result;
        char buffer[256];
        int n;
        while ((n = accepted.receiveBytes(buffer, sizeof(buffer))) > 0)
            result.append(buffer, n);
        return result;
    }
};

} // namespace

TEST(DialogSocket, ReadsStatusReplies)
{
    // A hyphen after the three digits keeps a reply open: in the third row "150-b" goes on, "150
    // c" ends it, and "after" is left for the next read. The lines are joined with a plain line
    // feed, whatever ended them. Fewer than three digits give status 0; of four, the first three
    // count.
    const struct
    {
        const char* input;
        int status;
        const char* message;
        const char* nextLine; // what a following receiveMessage reads, or null
    } rows[] = {
        {"220 Service ready\r\n", 220, "220 Service ready", nullptr},
        {"230-Welcome\r\nplain text\r\n230 Done\r\n", 230, "230-Welcome\nplain text\n230 Done", nullptr},
        {"150-a\r\n150-b\n150 c\r\nafter\r\n", 150, "150-a\n150-b\n150 c", "after"},
        {"22 short\r\n", 0, "22 short", nullptr},
        {"2201 four digits\r\n", 220, "2201 four digits", nullptr},
        {"abc\r\n", 0, "abc", nullptr},
        // A line end right after the digits ends the line and is not kept.
        {"220\r\nnext\r\n", 220, "220", "next"},
        {"22\nnext\r\n", 0, "22", "next"},
        {"\r\nnext\r\n", 0, "", "next"},
        // The peer closes in the middle of a continued reply.
        {"230-Welcome\r\nmore\r\n", 0, "230-Welcome\nmore", nullptr},
        {"", 0, "", nullptr},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.input);
        DialogPair pair;
        pair.peerSends(row.input);
        // Lets the rows with an unfinished or empty reply return instead of waiting for more.
        pair.accepted.shutdownSend();
        // An old value, to show that the message is replaced even when nothing arrives.
        std::string message = "old";
        EXPECT_EQ(row.status, pair.client.receiveStatusMessage(message));
        EXPECT_EQ(row.message, message);
        if (row.nextLine)
        {
            EXPECT_TRUE(pair.client.receiveMessage(message));
            EXPECT_EQ(row.nextLine, message);
        }
    }
}

TEST(DialogSocket, ReadsLinesWithAnyLineEnd)
{
    // CR LF, a lone CR and a lone LF each end one line.
    DialogPair pair;
    pair.peerSends("one\r\ntwo\rthree\nfour");
    pair.accepted.shutdownSend();
    std::string line;
    for (const char* expected : {"one", "two", "three"})
    {
        EXPECT_TRUE(pair.client.receiveMessage(line));
        EXPECT_EQ(expected, line);
    }
    // The result says whether a line end was found, not whether there was text: "four" is
    // delivered along with false, and only the call after it comes back empty.
    EXPECT_FALSE(pair.client.receiveMessage(line));
    EXPECT_EQ("four", line);
    EXPECT_FALSE(pair.client.receiveMessage(line));
    EXPECT_EQ("", line);
    EXPECT_EQ(-1, pair.client.get());
    EXPECT_EQ(-1, pair.client.peek());
}

TEST(DialogSocket, ATimeoutKeepsWhatWasRead)
{
    DialogPair pair;
    pair.peerSends("partial");
    // 50 ms; the peer stays open and sends no line end, so the wait can only time out.
    pair.client.setReceiveTimeout(Timespan(0, 50000));
    std::string line;
    EXPECT_THROW(pair.client.receiveMessage(line), TimeoutException);
    EXPECT_EQ("partial", line);
}

TEST(DialogSocket, SendsCommandsAndTelnetCodes)
{
    DialogPair pair;
    // synch() sends its last byte, 0xf2, as urgent data, which would not show up among the
    // ordinary bytes without this option.
    pair.accepted.impl()->setOOBInline(true);
    pair.client.sendMessage("USER");
    pair.client.sendMessage("CWD", "");
    pair.client.sendMessage("CWD", "dir");
    pair.client.sendMessage("SITE", "", "x");
    pair.client.sendMessage("SITE", "a", "");
    pair.client.sendMessage("SITE", "a", "b");
    pair.client.sendTelnetCommand(244);
    pair.client.sendTelnetCommand(251, 1);
    pair.client.sendByte('z');
    pair.client.sendString("abc");
    pair.client.sendString(std::string("d\0e", 3));
    pair.client.synch();
    // An empty first argument followed by another keeps its place, hence the two spaces in "SITE
    // x", while an empty last one adds no space. The Telnet codes follow a 0xff byte: 244 is 0xf4,
    // and 251 with 1 is 0xfb 0x01. sendString keeps the zero byte inside its text.
    EXPECT_EQ(std::string("USER\r\nCWD\r\nCWD dir\r\nSITE  x\r\nSITE a\r\nSITE a b\r\n"
                          "\xff\xf4\xff\xfb\x01zabc") +
                  std::string("d\0e", 3) + "\xf2",
              pair.peerReceivesAll());
}

TEST(DialogSocket, RawBytesComeFromTheBufferFirst)
{
    DialogPair pair;
    pair.peerSends("hello");
    // Looking at one byte reads all that has arrived into the buffer, so the raw read below finds
    // the other four there.
    EXPECT_EQ('h', pair.client.peek());
    EXPECT_EQ('h', pair.client.get());
    char buffer[100];
    ASSERT_EQ(4, pair.client.receiveRawBytes(buffer, sizeof(buffer)));
    EXPECT_EQ("ello", std::string(buffer, 4));

    pair.peerSends("hello");
    EXPECT_EQ('h', pair.client.get());
    // A copy shares the connection but not the bytes buffered so far.
    DialogSocket copy(pair.client);
    pair.peerSends("XYZ");
    copy.setReceiveTimeout(Timespan(10, 0));
    ASSERT_EQ(3, copy.receiveRawBytes(buffer, sizeof(buffer)));
    EXPECT_EQ("XYZ", std::string(buffer, 3));
    // Of the buffered "ello" only two bytes are taken, so that "lo" is left for the assignment to
    // drop.
    ASSERT_EQ(2, pair.client.receiveRawBytes(buffer, 2));
    EXPECT_EQ("el", std::string(buffer, 2));

    // Assignment empties the buffer.
    pair.client = copy;
    pair.peerSends("!");
    ASSERT_EQ(1, pair.client.receiveRawBytes(buffer, sizeof(buffer)));
    EXPECT_EQ('!', buffer[0]);

    pair.accepted.shutdownSend();
    EXPECT_EQ(0, pair.client.receiveRawBytes(buffer, sizeof(buffer)));
}

TEST(DialogSocket, AcceptsOnlyStreamSockets)
{
    ServerSocket server;
    EXPECT_THROW(DialogSocket bad(server), InvalidArgumentException);
    DialogSocket dialog;
    // Assignment makes the same check as construction.
    EXPECT_THROW(dialog = server, InvalidArgumentException);
    StreamSocket stream;
    DialogSocket fromStream(stream);
    EXPECT_EQ(stream.impl(), fromStream.impl());
}
