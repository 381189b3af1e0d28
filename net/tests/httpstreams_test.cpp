#include "httpsessionfixture.h"

#include "kivo/net/httpchunkedbodyscan.h"
#include "kivo/net/httpchunkedstream.h"
#include "kivo/net/httpfixedlengthstream.h"
#include "kivo/net/httpheaderstream.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpstream.h"
#include "kivo/net/messageheader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Kivo;
using namespace Kivo::Net;
using Kivo::Test::HTTPSessionTest;

namespace
{

std::string readAll(std::istream& istr)
{
    std::ostringstream ostr;
    ostr << istr.rdbuf();
    return ostr.str();
}

// What is left in the session until its peer has closed.
std::string readFromSessionOf(Kivo::Test::TestSession& session)
{
    std::string rest;
    char buffer[256];
    for (int n; (n = session.read(buffer, sizeof(buffer))) > 0;)
        rest.append(buffer, static_cast<std::size_t>(n));
    return rest;
}

// A session whose peer sent the wire and closed its side.
struct ClosedPeerSession
{
    explicit ClosedPeerSession(const std::string& wire)
    {
        std::size_t sent = 0;
        while (sent < wire.size())
            sent += std::size_t(connection.client.sendBytes(wire.data() + sent, int(wire.size() - sent)));
        connection.client.shutdownSend();
    }

    Kivo::Test::LoopbackConnection<> connection;
    Kivo::Test::TestSession session{connection.accepted};
};

} // namespace

using HTTPHeaderStreamTest = HTTPSessionTest;

TEST_F(HTTPHeaderStreamTest, EndsAfterTheEmptyLineAndLeavesTheBody)
{
    send("GET / HTTP/1.1\r\nHost: x\r\n\r\nBODY");
    HTTPHeaderInputStream head(session);
    EXPECT_EQ(readAll(head), "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    head.clear();
    EXPECT_EQ(head.get(), std::char_traits<char>::eof());
    EXPECT_EQ(session.buffered(), 4);
    char body[8];
    EXPECT_EQ(session.read(body, sizeof(body)), 4);
    EXPECT_EQ(std::string(body, 4), "BODY");
}

TEST_F(HTTPHeaderStreamTest, CarriesARequestHead)
{
    send("POST /form HTTP/1.1\r\nHost: example.com\r\nContent-Length: 3\r\n\r\nabc");
    HTTPRequest request;
    {
        HTTPHeaderInputStream head(session);
        request.read(head);
    }
    EXPECT_EQ(request.getMethod(), "POST");
    EXPECT_EQ(request.getHost(), "example.com");
    HTTPFixedLengthInputStream body(session, request.getContentLength64());
    EXPECT_EQ(readAll(body), "abc");

    HTTPRequest answer(HTTPRequest::HTTP_GET, "/next", HTTPRequest::HTTP_1_1);
    {
        HTTPHeaderOutputStream out(session);
        answer.write(out);
    }
    const std::string expected = "GET /next HTTP/1.1\r\n\r\n";
    EXPECT_EQ(receivedByPeer(expected.size()), expected);
}

TEST(HTTPHeaderStream, EndsOnlyAtAWholeEmptyLine)
{
    // Lines of every length around the stream's buffer (4092 bytes a read)
    // and the session's (4096): only a line that holds nothing but its line
    // end ends the head, however the reads cut the lines.
    for (std::size_t length = 4088; length <= 4100; ++length)
    {
        for (std::size_t lineLength : {length, 2 * length - 2})
        {
            const std::string longLine = "A: " + std::string(lineLength - 5, 'a') + "\r\n";
            const std::string head = "GET / HTTP/1.1\r\n" + longLine + "X: y\r\n" + longLine + "\r\n";
            ClosedPeerSession peer(head + "BODY");
            Kivo::Test::TestSession& session = peer.session;
            HTTPHeaderInputStream stream(session);
            ASSERT_EQ(readAll(stream), head) << lineLength;
            char rest[8];
            EXPECT_EQ(session.read(rest, sizeof(rest)), 4) << lineLength;
        }
    }
}

TEST_F(HTTPHeaderStreamTest, ALoneLineFeedEndsTheHead)
{
    // RFC 9112 section 2.2: a bare LF may end a line, the empty one too.
    send("AB\n\nC\r\n\r\nrest");
    HTTPHeaderInputStream head(session);
    EXPECT_EQ(readAll(head), "AB\n\n");
    EXPECT_EQ(readFromSession(9), "C\r\n\r\nrest");
}

using HTTPChunkedStreamTest = HTTPSessionTest;

TEST(HTTPChunkedStream, ReadsChunks)
{
    std::string manyTrailers;
    for (int i = 0; i < 101; ++i)
        manyTrailers += "T" + std::to_string(i) + ": v\r\n";
    struct Case
    {
        std::string wire;
        std::string body;
        bool malformed;
        int leftInSession;
    };
    const Case cases[] = {
        {"3\r\nabc\r\n0\r\n\r\nNEXT", "abc", false, 4},
        {"3;ext=1\r\nabc\r\n0\r\n\r\nNEXT", "abc", false, 4},
        {"a\r\n0123456789\r\n0\r\n\r\n", "0123456789", false, 0},
        {"0003\r\nabc\r\n1A\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\n\r\n", "abcabcdefghijklmnopqrstuvwxyz",
         false, 0},
        // The peer closed before the last chunk: the body is not all there.
        {"", "", true, -1},
        {"3\r\nabc", "abc", true, -1},
        {"3\r\nab", "ab", true, -1},
        {"3\r\nabc\r\n0\r\nT: 1\r\n", "abc", true, -1},
        {"3\r\nabc\r\n0\r\n", "abc", true, -1},
        // Sizes that cannot frame the body.
        {"zz\r\nabc\r\n0\r\n\r\n", "", true, -1},
        {"3\r\nabcGET / HTTP/1.1\r\n\r\n", "abc", true, -1},
        {std::string(65, '0') + "3\r\nabc\r\n0\r\n\r\n", "", true, -1},
        {"100000000\r\nabc\r\n", "", true, -1},
        // Every trailer field is consumed, up to the empty line.
        {"1\r\nx\r\n0\r\nT: 1\r\nU: 2\r\n\r\nNEXT", "x", false, 4},
        {"1\r\nx\r\n0\r\n" + manyTrailers + "\r\n", "x", true, -1},
    };
    for (const auto& c : cases)
    {
        ClosedPeerSession peer(c.wire);
        Kivo::Test::TestSession& session = peer.session;
        HTTPChunkedInputStream body(session);
        std::string received;
        char ch;
        while (body.get(ch))
            received += ch;
        EXPECT_EQ(received, c.body) << c.wire;
        EXPECT_EQ(body.bad(), c.malformed) << c.wire;
        // Reading on after the end must not take the next message's bytes,
        // nor make a malformed body look complete.
        body.clear();
        EXPECT_EQ(body.get(), std::char_traits<char>::eof()) << c.wire;
        EXPECT_EQ(body.bad(), c.malformed) << c.wire;
        if (c.leftInSession >= 0)
        {
            char rest[16];
            int n = session.read(rest, sizeof(rest));
            EXPECT_EQ(std::max(n, 0), c.leftInSession) << c.wire;
        }
    }
}

TEST_F(HTTPChunkedStreamTest, WritesEachFlushAsOneChunk)
{
    {
        HTTPChunkedOutputStream body(session);
        body << "abc";
    }
    const std::string abc = "3\r\nabc\r\n0\r\n\r\n";
    EXPECT_EQ(receivedByPeer(abc.size()), abc);

    {
        HTTPChunkedOutputStream body(session);
        body << "abcdefghijklmnopqrstuvwxyz" << std::flush;
        EXPECT_EQ(receivedByPeer(32), "1A\r\nabcdefghijklmnopqrstuvwxyz\r\n");
        body << std::flush;
    }
    EXPECT_EQ(receivedByPeer(5), "0\r\n\r\n");

    // A full buffer goes out as one chunk of 4096 bytes.
    const std::string big(5000, 'b');
    {
        HTTPChunkedOutputStream body(session);
        body << big;
    }
    const std::string chunks =
        "1000\r\n" + big.substr(0, 4096) + "\r\n388\r\n" + big.substr(4096) + "\r\n0\r\n\r\n";
    EXPECT_EQ(receivedByPeer(chunks.size()), chunks);

    // An empty body is the last chunk alone.
    {
        HTTPChunkedOutputStream body(session);
    }
    session.socket().shutdownSend();
    EXPECT_EQ(receivedByPeer(), "0\r\n\r\n");
}

// A session that keeps each write apart instead of sending it.
class RecordingSession : public HTTPSession
{
public:
    int write(const char* buffer, std::streamsize length) override
    {
        // A socket may take less than it is given.
        if (limit > 0 && length > limit)
            length = limit;
        writes.emplace_back(buffer, static_cast<std::size_t>(length));
        return static_cast<int>(length);
    }
    std::vector<std::string> writes;
    std::streamsize limit = 0;
};

// The head waits for the body's first bytes and the buffered data for the
// last chunk, so that a short message is one write; a flush still sends
// what there is, the head included.
TEST(HTTPChunkedStreamWritesTest, GroupsHeadDataAndLastChunk)
{
    const std::string head = "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::string big(5000, 'b');
    struct Case
    {
        const char* name;
        std::string head;
        std::vector<std::string> pieces; // each but the last is followed by a flush
        std::vector<std::string> writes;
    };
    const Case cases[] = {
        {"short body", head, {"abc"}, {head + "3\r\nabc\r\n0\r\n\r\n"}},
        {"empty body", head, {""}, {head + "0\r\n\r\n"}},
        {"flush before any data", head, {"", "abc"}, {head, "3\r\nabc\r\n0\r\n\r\n"}},
        {"flush between data", head, {"abc", "de"}, {head + "3\r\nabc\r\n", "2\r\nde\r\n0\r\n\r\n"}},
        {"no head", "", {"abc"}, {"3\r\nabc\r\n0\r\n\r\n"}},
        {"full buffer",
         head,
         {big},
         {head + "1000\r\n" + big.substr(0, 4096) + "\r\n", "388\r\n" + big.substr(4096) + "\r\n0\r\n\r\n"}},
    };
    for (const Case& c : cases)
    {
        RecordingSession session;
        {
            HTTPChunkedOutputStream body(session, c.head);
            for (std::size_t i = 0; i < c.pieces.size(); ++i)
            {
                body << c.pieces[i];
                if (i + 1 < c.pieces.size())
                    body << std::flush;
            }
        }
        EXPECT_EQ(session.writes, c.writes) << c.name;
    }
}

TEST_F(HTTPChunkedStreamTest, RoundTripsThroughTheCoding)
{
    std::string data;
    for (int i = 0; i < 10000; ++i)
        data += static_cast<char>(i * 7);
    {
        HTTPChunkedOutputStream body(session);
        body.write(data.data(), 3000);
        body << std::flush;
        body.write(data.data() + 3000, static_cast<std::streamsize>(data.size() - 3000));
    }
    Kivo::Test::TestSession peer(connection.client);
    HTTPChunkedInputStream body(peer);
    EXPECT_EQ(readAll(body), data);
    peer.detachSocket();
}

using HTTPFixedLengthStreamTest = HTTPSessionTest;

TEST_F(HTTPFixedLengthStreamTest, ReadsExactlyTheLength)
{
    send("0123456789");
    {
        HTTPFixedLengthInputStream body(session, 5);
        EXPECT_EQ(readAll(body), "01234");
    }
    EXPECT_EQ(readFromSession(5), "56789");

    // Length 0 reads nothing and never touches the socket.
    session.socket().setReceiveTimeout(Timespan(0, 50000));
    HTTPFixedLengthInputStream empty(session, 0);
    EXPECT_EQ(readAll(empty), "");
    EXPECT_FALSE(empty.bad());
    EXPECT_EQ(session.networkException(), nullptr);
}

TEST_F(HTTPFixedLengthStreamTest, EndsEarlyWhenThePeerCloses)
{
    send("abc");
    connection.client.shutdownSend();
    HTTPFixedLengthInputStream body(session, 10);
    EXPECT_EQ(readAll(body), "abc");
    EXPECT_FALSE(body.bad());
}

TEST_F(HTTPFixedLengthStreamTest, WritesNoMoreThanTheLength)
{
    {
        HTTPFixedLengthOutputStream body(session, 3);
        body << "abcdef" << std::flush;
        EXPECT_TRUE(body.fail());
    }
    {
        HTTPFixedLengthOutputStream body(session, 4);
        body << "wx" << std::flush << "yz";
        EXPECT_TRUE(body.good());
    }
    session.socket().shutdownSend();
    EXPECT_EQ(receivedByPeer(), "abcwxyz");
}

// A write of a buffer's size or more leaves as it stands once what is
// buffered has gone, in as many writes as the session needs; smaller
// writes are still gathered; nothing goes past the length.
TEST(HTTPFixedLengthStreamWritesTest, LargeWritesLeaveInOnePieceAfterWhatIsBuffered)
{
    const std::string big(5000, 'b');
    struct Case
    {
        const char* name;
        Int64 length;
        std::vector<std::string> pieces;
        std::streamsize limit;
        std::vector<std::string> writes;
        bool good;
    };
    const Case cases[] = {
        {"small pieces gathered", 4, {"ab", "cd"}, 0, {"abcd"}, true},
        {"head then large body", 4 + 5000, {"HEAD", big}, 0, {"HEAD", big}, true},
        {"large body first", 5000 + 2, {big, "ok"}, 0, {big, "ok"}, true},
        {"taken in parts",
         4 + 5000,
         {"HEAD", big},
         3000,
         {"HEAD", big.substr(0, 3000), big.substr(3000)},
         true},
        {"past the length", 10, {"HEAD", big}, 0, {"HEAD", big.substr(0, 6)}, false},
    };
    for (const Case& c : cases)
    {
        RecordingSession session;
        session.limit = c.limit;
        bool good = false;
        {
            HTTPFixedLengthOutputStream body(session, c.length);
            for (const auto& piece : c.pieces)
                body.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            body.flush();
            good = body.good();
        }
        EXPECT_EQ(session.writes, c.writes) << c.name;
        EXPECT_EQ(good, c.good) << c.name;
    }
}

using HTTPStreamTest = HTTPSessionTest;

TEST_F(HTTPStreamTest, ReadsUntilThePeerCloses)
{
    send("HEAD\r\n\r\nall of it");
    connection.client.shutdownSend();
    {
        HTTPHeaderInputStream head(session);
        readAll(head);
    }
    HTTPInputStream body(session);
    EXPECT_EQ(readAll(body), "all of it");
}

TEST_F(HTTPStreamTest, DestroyingTheOutputShutsDownSending)
{
    {
        HTTPOutputStream body(session);
        body << "to the end";
    }
    EXPECT_EQ(receivedByPeer(), "to the end");
    // Only the sending direction is shut: the session still receives.
    send("more");
    char buffer[8];
    EXPECT_EQ(session.read(buffer, sizeof(buffer)), 4);
}

TEST_F(HTTPStreamTest, StreamsCreatedWithNewComeFromTheirPools)
{
    send("0123456789");
    std::unique_ptr<std::istream> pFirst(new HTTPFixedLengthInputStream(session, 3));
    EXPECT_EQ(readAll(*pFirst), "012");
    void* pMemory = pFirst.get();
    pFirst.reset();
    // The block given back is reused by the next stream of the class.
    std::unique_ptr<HTTPFixedLengthInputStream> pSecond(new HTTPFixedLengthInputStream(session, 3));
    EXPECT_EQ(static_cast<void*>(static_cast<std::istream*>(pSecond.get())), pMemory);
    EXPECT_EQ(readAll(*pSecond), "345");

    std::unique_ptr<std::ostream> pOut(new HTTPChunkedOutputStream(session));
    *pOut << "x";
    pOut.reset();
    EXPECT_EQ(receivedByPeer(11), "1\r\nx\r\n0\r\n\r\n");
}

TEST(HTTPChunkedStream, AgreesWithTheScanOnEverySplit)
{
    // The server looks at a chunked body as it comes (HTTPChunkedBodyScan)
    // and the handler reads it through the stream: both must find the same
    // end, or the same fault, however the input is cut into receives.
    const std::string next = "GET / HTTP/1.1\r\n\r\n";
    const std::string wires[] = {
        "3\r\nabc\r\n0\r\n\r\n",   "3;a=b\r\nabc\r\n0\r\nT: 1\r\n\r\n",
        "3 ;a\r\nabc\r\n0\r\n\n",  "0x3\r\nabc\r\n0\r\n\r\n",
        "+3\r\nabc\r\n0\r\n\r\n",  " 3\r\nabc\r\n0\r\n\r\n",
        "3 x\r\nabc\r\n0\r\n\r\n", "3\r\nabc\r\n0 x\r\n\r\n",
        "3\nabc\r\n0\r\n\r\n",     "3\r\nabc\n0\r\n\r\n",
        "3\r\nabcX\r\n0\r\n\r\n",  "0\r\n\rX\r\n",
    };
    for (const std::string& wire : wires)
    {
        const std::string input = wire + next;
        HTTPChunkedBodyScan scan;
        const HTTPChunkedBodyScan::Verdict verdict = scan.scan(input.data(), input.data() + input.size());
        ASSERT_NE(verdict, HTTPChunkedBodyScan::INCOMPLETE) << wire;
        for (std::size_t split = 1; split < wire.size(); ++split)
        {
            Kivo::Test::LoopbackConnection<> connection;
            Kivo::Test::TestSession session(connection.accepted);
            HTTPChunkedInputStream body(session);
            connection.client.sendBytes(input.data(), static_cast<int>(split));
            // The second piece comes while the stream waits in the first.
            std::thread sender(
                [&]
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    connection.client.sendBytes(input.data() + split, static_cast<int>(input.size() - split));
                    connection.client.shutdownSend();
                });
            std::string received;
            char ch;
            while (body.get(ch))
                received += ch;
            sender.join();
            const bool malformed = body.bad();
            EXPECT_EQ(malformed, verdict == HTTPChunkedBodyScan::MALFORMED) << wire << " split at " << split;
            if (!malformed)
            {
                EXPECT_EQ(readFromSessionOf(session), next) << wire << " split at " << split;
            }
        }
    }
}

TEST(HTTPChunkedStream, ReadsTrailerLinesOfEveryLengthAroundTheReadSize)
{
    // Trailer lines around the header stream's read (4092 bytes) and the
    // session's buffer (4096), and twice that: all of the trailer is read
    // and nothing more, so what follows is the next message whole; a line
    // over the limit of a field makes the body malformed.
    const std::string next = "GET /next HTTP/1.1\r\nHost: x\r\n\r\n";
    for (std::size_t length = 4086; length <= 4102; ++length)
    {
        for (std::size_t lineLength : {length, 2 * length - 2})
        {
            const std::size_t valueLength = lineLength - 5;
            const std::string line = "T: " + std::string(valueLength, 't') + "\r\n";
            const std::string wire =
                "3\r\nabc\r\n0\r\n" + line + "GET /smuggled HTTP/1.1\r\n" + line + "\r\n" + next;
            ClosedPeerSession peer(wire);
            Kivo::Test::TestSession& session = peer.session;
            HTTPChunkedInputStream body(session);
            std::string received;
            char ch;
            while (body.get(ch))
                received += ch;
            EXPECT_EQ(received, "abc") << lineLength;
            const bool overTheLimit = valueLength > MessageHeader::MAX_VALUE_LENGTH;
            EXPECT_EQ(body.bad(), overTheLimit) << lineLength;
            if (!overTheLimit)
            {
                EXPECT_EQ(readFromSessionOf(session), next) << lineLength;
            }
        }
    }
}

TEST(HTTPChunkedStream, AHeadReadFromTheBodyKeepsItsFieldWhileTheTrailerIsRead)
{
    // The head in the body ends with its last chunk: the body stream reads
    // its trailer while the field is being read from it, and each keeps
    // its own name and value, long ones included.
    const std::string value(40, 'p');
    const std::string part = "X-Part: " + value;
    char size[16];
    std::snprintf(size, sizeof(size), "%zx\r\n", part.size());
    ClosedPeerSession peer(size + part + "\r\n0\r\nX-Trailer: " + std::string(50, 't') + "\r\n\r\n");
    HTTPChunkedInputStream body(peer.session);
    MessageHeader head;
    head.read(body);
    ASSERT_EQ(head.size(), 1u);
    EXPECT_EQ(head.begin()->first, "X-Part");
    EXPECT_EQ(head.begin()->second, value);
}

TEST(HTTPBodyStreams, LargeReadsGoStraightToTheCallerAndKeepEveryByte)
{
    // Reads of a buffer's size and more bypass the stream's buffer; mixed
    // with small reads and with bytes the session buffered already, they
    // still give every byte once, in order, and end where the body ends.
    std::string data(1 << 20, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 131) >> 5);
    std::string chunked;
    for (std::size_t at = 0; at < data.size(); at += 70000)
    {
        const std::string part = data.substr(at, 70000);
        char size[16];
        std::snprintf(size, sizeof(size), "%zx\r\n", part.size());
        chunked += size + part + "\r\n";
    }
    chunked += "0\r\n\r\n";
    const std::string next = "NEXT";
    for (const bool isChunked : {false, true})
    {
        SCOPED_TRACE(isChunked ? "chunked" : "fixed length");
        Kivo::Test::LoopbackConnection<> connection;
        Kivo::Test::TestSession session(connection.accepted);
        // More than the socket buffers may hold: sent while it is read.
        const std::string wire = (isChunked ? chunked : data) + next;
        std::thread sender(
            [&]
            {
                for (std::size_t sent = 0; sent < wire.size();)
                    sent +=
                        std::size_t(connection.client.sendBytes(wire.data() + sent, int(wire.size() - sent)));
                connection.client.shutdownSend();
            });
        std::unique_ptr<std::istream> pBody;
        if (isChunked)
            pBody = std::make_unique<HTTPChunkedInputStream>(session);
        else
            pBody = std::make_unique<HTTPFixedLengthInputStream>(session, Int64(data.size()));
        std::string received;
        std::vector<char> buffer(64 * 1024 + 3);
        for (std::size_t step = 0; *pBody; ++step)
        {
            // 7, 64 KiB + 3 and 4096 bytes in turn.
            const std::streamsize want = step % 3 == 0   ? 7
                                         : step % 3 == 1 ? std::streamsize(buffer.size())
                                                         : 4096;
            pBody->read(buffer.data(), want);
            received.append(buffer.data(), std::size_t(pBody->gcount()));
        }
        EXPECT_FALSE(pBody->bad());
        EXPECT_TRUE(received == data) << received.size();
        EXPECT_EQ(readFromSessionOf(session), next);
        sender.join();
    }
}
