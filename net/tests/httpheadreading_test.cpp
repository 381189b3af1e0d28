/*
 * Checks that a request or response head parsed from bytes in memory gives the same result as one
 * read through a session's header stream. Each case is run both ways: readBuffered works on the
 * input directly, while readThroughStream sends the input over a loopback connection. Both
 * outcomes are flattened into one line of text and compared, so the stream is the reference and
 * the tables hold no expected results. A case marked incomplete skips the stream and must leave
 * the message and the input position untouched. The last test covers the per-thread strings of
 * HeadReader: which capacity is kept between uses and what nested use gets.
 */
#include "../src/httpheadreader.h"

#include "httpsessionfixture.h"
#include "loopbackconnection.h"

#include "kivo/exception.h"
#include "kivo/net/httpheaderstream.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kivo;
using namespace Kivo::Net;

namespace
{

struct HeadCase
{
    // Borrowed, not owned: the text must outlive the case, which matters where the label is built
    // at run time instead of being a literal.
    const char* what;
    std::string input;
    // Whether the head goes on past the input, so that only a stream can
    // read it (from the socket).
    bool incomplete;
    // Goes to setFieldLimit on both messages, so an error about too many fields has to come out of
    // both readers alike.
    int fieldLimit;
};

// The fields (the start of each value and its size).
std::string describeFields(const MessageHeader& header)
{
    // Only 16 characters of a value are shown, but its full size follows, so a value of 4089 bytes
    // that loses one still compares unequal while the failure text stays short.
    std::string text;
    for (const auto& field : header)
        text += " [" + field.first + "=" + field.second.substr(0, 16) + " (" +
                std::to_string(field.second.size()) + ")]";
    return text;
}

// The overloads for request and response let the templates below work with either message type;
// the argument's type picks the one to use.
std::string describeStart(const HTTPRequest& request)
{
    return request.getMethod() + " " + request.getURI() + " " + request.getVersion();
}

std::string describeStart(const HTTPResponse& response)
{
    return response.getVersion() + " " + std::to_string(static_cast<int>(response.getStatus())) + " " +
           response.getReason();
}

// Start line and fields and what is left of the input, or the error and
// what is left.
template <class Message>
std::string describe(const Message& message, const std::string& error, const std::string& rest)
{
    // After an error the message's contents are left out, so the two readers must agree on the
    // error text and the remaining bytes, not on what a half-read message holds.
    const std::string text =
        error.empty() ? describeStart(message) + describeFields(message) : "error " + error;
    return text + " | rest " + std::to_string(rest.size()) + ":" + rest.substr(0, 16);
}

// Reads the head as a session did before reading from the buffer: through
// the header stream of a session whose peer sent the input and closed.
template <class Message> std::string readThroughStream(const HeadCase& head)
{
    Test::LoopbackConnection<> connection;
    Test::TestSession session(connection.accepted);
    // The whole input is sent and the sending side shut down before anything is read. This lets
    // one thread play both peers, and it gives the reading loop below an end to reach.
    connection.client.sendBytes(head.input.data(), static_cast<int>(head.input.size()));
    connection.client.shutdownSend();
    Message message;
    message.setFieldLimit(head.fieldLimit);
    std::string error;
    try
    {
        // The stream lives only inside the try block, so it is gone, also after an exception,
        // before the session itself is asked for the remaining bytes.
        HTTPHeaderInputStream stream(session);
        message.read(stream);
    }
    catch (const Exception& exc)
    {
        error = exc.displayText();
    }
    std::string rest;
    char buffer[1024];
    // Reads until the session reports no more bytes, which happens because the client has shut
    // down its sending side. A rest longer than the buffer is gathered in several rounds.
    for (int n; (n = session.read(buffer, sizeof(buffer))) > 0;)
        rest.append(buffer, static_cast<std::size_t>(n));
    return describe(message, error, rest);
}

// The head read from bytes in memory comes out as the header stream reads
// it: the same fields, errors and quirks, and the same bytes left for the
// body; a head that goes on past the bytes is left to the stream.
template <class Message> void expectBufferedReadingMatchesTheStream(const std::vector<HeadCase>& cases)
{
    for (const auto& head : cases)
    {
        SCOPED_TRACE(head.what);
        Message message;
        message.setFieldLimit(head.fieldLimit);
        // readBuffered moves begin past what it has consumed, so afterwards begin to end is the
        // rest that the body would be read from.
        const char* begin = head.input.data();
        const char* const end = begin + head.input.size();
        std::string error;
        bool read = false;
        try
        {
            read = message.readBuffered(begin, end);
        }
        catch (const Exception& exc)
        {
            error = exc.displayText();
            // A refused head counts as read: the buffer held enough to decide, and the error
            // itself is compared with the stream's below.
            read = true;
        }
        // An unfinished head must leave no trace: begin has not moved, no field was added and the
        // start line is that of a new message. Otherwise a stream that takes over would miss bytes
        // or find fields already there. "GET /elsewhere HTTP/1." checks this after a whole method
        // and URI have been seen.
        if (head.incomplete)
        {
            EXPECT_FALSE(read);
            EXPECT_EQ(begin, head.input.data());
            EXPECT_EQ(message.size(), 0u);
            EXPECT_EQ(describeStart(message), describeStart(Message()));
            continue;
        }
        // A fatal failure returns from this function, so the cases after it are not run; the trace
        // names the one that failed.
        ASSERT_TRUE(read);
        EXPECT_EQ(describe(message, error, std::string(begin, end)), readThroughStream<Message>(head));
    }
}

} // namespace

TEST(HTTPRequest, ReadingFromABufferMatchesTheHeaderStream)
{
    const std::string longValue(4089, 'v');
    // A row gives no expected result, since the stream supplies it. What must be right is the
    // incomplete flag: true only if the input ends before the head does. A malformed head such as
    // "GET / HTTP/x" is not incomplete, because it can be refused from the bytes at hand.
    const std::vector<HeadCase> cases = {
        {"plain", "GET /a?b=1 HTTP/1.1\r\nHost: x\r\nAccept:  */*  \r\n\r\nBODY", false, 100},
        {"LF only", "POST / HTTP/1.0\nA: b\nA: c\n\nrest", false, 100},
        {"folded", "GET / HTTP/1.1\r\nA: one\r\n two\r\n\tthree\r\nB: c\r\n\r\n", false, 100},
        {"no colon", "GET / HTTP/1.1\r\nnocolon\r\nB: c\r\n\r\n", false, 100},
        {"no colon over the limit", "GET / HTTP/1.1\r\nx1\r\nx2\r\nB: c\r\n\r\n", false, 2},
        {"two-byte line ends the head", "GET / HTTP/1.1\r\nx\nB: c\r\n\r\n", false, 100},
        {"line split at the stream's buffer", "GET / HTTP/1.1\r\nA: " + longValue + "\r\nB: c\r\n\r\n", false,
         100},
        {"version on the next line", "GET /\r\nHTTP/1.1\r\nA: b\r\n\r\n", false, 100},
        {"leading CR LF", "\r\nGET / HTTP/1.1\r\n\r\n", false, 100},
        {"bad version", "GET / HTTP/x\r\nA: b\r\n\r\nrest", false, 100},
        {"version too long", "GET / HTTP/1.1111\r\n\r\n", false, 100},
        {"method too long", std::string(40, 'M') + " / HTTP/1.1\r\n\r\n", false, 100},
        {"method at its limit", std::string(32, 'M') + " / HTTP/1.1\r\n\r\n", false, 100},
        {"method a byte over its limit", std::string(33, 'M') + " / HTTP/1.1\r\n\r\n", false, 100},
        {"URI at its limit", "GET /" + std::string(4095, 'u') + " HTTP/1.1\r\n\r\n", false, 100},
        {"URI a byte over its limit", "GET /" + std::string(4096, 'u') + " HTTP/1.1\r\n\r\n", false, 100},
        {"two blanks between words", "GET  /  HTTP/1.1\r\n\r\n", false, 100},
        {"blank before the line end", "GET / HTTP/1.1 \r\n\r\n", false, 100},
        {"words after the version", "GET / HTTP/1.1 x\r\nA: b\r\n\r\n", false, 100},
        {"leading blank", " GET / HTTP/1.1\r\n\r\n", false, 100},
        {"no version", "GET /\r\n\r\n", false, 100},
        {"tab between words", "GET\t/ HTTP/1.1\r\n\r\n", false, 100},
        {"name too long", "GET / HTTP/1.1\r\n" + std::string(300, 'n') + ": v\r\n\r\n", false, 100},
        {"name at its limit", "GET / HTTP/1.1\r\n" + std::string(256, 'n') + ": v\r\n\r\n", false, 100},
        {"name a byte over its limit", "GET / HTTP/1.1\r\n" + std::string(257, 'n') + ": v\r\n\r\n", false,
         100},
        {"value at its limit", "GET / HTTP/1.1\r\nA: " + std::string(8192, 'v') + "\r\nB: c\r\n\r\n", false,
         100},
        {"value a byte over its limit", "GET / HTTP/1.1\r\nA: " + std::string(8193, 'v') + "\r\n\r\n", false,
         100},
        {"colons in a value, empty values", "GET / HTTP/1.1\r\nHost: a:1:2\r\nX:\r\nY:\n\r\n", false, 100},
        {"CR inside a value", "GET / HTTP/1.1\r\nA: 1\rX\r\n\r\n", false, 100},
        {"CR among the blanks before a value", "GET / HTTP/1.1\r\nA: \rX\r\nB: c\r\n\r\n", false, 100},
        {"CR in a name", "GET / HTTP/1.1\r\nA\rB: c\r\n\r\n", false, 100},
        {"a line that starts with CR", "GET / HTTP/1.1\r\n\rA: b\r\nC: d\r\n\r\n", false, 100},
        {"a line that starts with CR after plain fields", "GET / HTTP/1.1\r\nA: b\r\n\rC: d\r\n\r\nrest",
         false, 100},
        {"blanks of every kind around a value", "GET / HTTP/1.1\r\nA:\t\v\f c d \t\r\nB:\r\n\r\n", false,
         100},
        {"folded after plain fields", "GET / HTTP/1.1\r\nA: b\r\nC: d\r\n e\r\n\r\n", false, 100},
        {"LF only after plain fields", "GET / HTTP/1.1\r\nA: b\r\nC: d\n\r\n", false, 100},
        {"no colon after plain fields", "GET / HTTP/1.1\r\nA: b\r\nnocolon\r\nC: d\r\n\r\n", false, 100},
        {"plain fields cut short", "GET / HTTP/1.1\r\nA: b\r\nC: d\r\n", true, 100},
        {"plain fields over the limit", "GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\n\r\n", false, 2},
        {"plain name at its limit", "GET / HTTP/1.1\r\n" + std::string(256, 'n') + ":v\r\nA: b\r\n\r\n",
         false, 100},
        {"plain name a byte over its limit",
         "GET / HTTP/1.1\r\n" + std::string(257, 'n') + ":v\r\nA: b\r\n\r\n", false, 100},
        {"plain value at its limit", "GET / HTTP/1.1\r\nA: " + std::string(8192, 'v') + "  \r\nB: c\r\n\r\n",
         false, 100},
        {"too many fields", "GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\n\r\n", false, 2},
        {"no empty line", "GET / HTTP/1.1\r\nHost: x\r\n", true, 100},
        {"request line cut", "GET / HT", true, 100},
        {"request line cut after its URI", "GET /elsewhere HTTP/1.", true, 100},
        {"nothing", "", true, 100},
    };
    expectBufferedReadingMatchesTheStream<HTTPRequest>(cases);

    // A blank, a control octet or one above ASCII at each place of a word
    // around the eight octets that the buffer's reader looks at together.
    const std::vector<std::string> odd = {" ", "\t", "\v", "\f", "\x01", "\x7f", "\x80", "\xff"};
    std::vector<std::string> names;
    // The cases keep c_str() pointers into these strings. Reserving all 18 * 8 = 144 places
    // prevents a reallocation, which would move the strings and leave those pointers dangling.
    names.reserve(18 * odd.size());
    std::vector<HeadCase> words;
    // The octet lands 1 to 18 places into the URI, after its slash, so it takes every position
    // within a group of eight and also falls in later groups.
    for (std::size_t at = 0; at < 18; ++at)
    {
        for (const std::string& octet : odd)
        {
            // Without the cast to unsigned char, "\xff" would be labelled -1 on platforms where
            // char is signed; with it the label says 255.
            names.push_back("URI with octet " + std::to_string(int(static_cast<unsigned char>(octet[0]))) +
                            " at " + std::to_string(at));
            // A space ends the URI early: at place 0 the line becomes "GET / vw HTTP/1.1", with
            // "vw" where the version belongs. Both readers have to treat that alike as well.
            words.push_back({names.back().c_str(),
                             "GET /" + std::string(at, 'u') + octet + "vw HTTP/1.1\r\nHost: x\r\n\r\n", false,
                             100});
        }
    }
    expectBufferedReadingMatchesTheStream<HTTPRequest>(words);
}

TEST(HTTPResponse, ReadingFromABufferMatchesTheHeaderStream)
{
    const std::string longValue(4089, 'v');
    // The "continue" row holds two heads in a row: reading has to stop after the first empty line
    // and leave the whole second head as the rest.
    const std::vector<HeadCase> cases = {
        {"plain", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nA:  b  \r\n\r\nabc", false, 100},
        {"LF only, reason with blanks", "HTTP/1.0 404 Not  Found here\nA: b\nA: c\n\nrest", false, 100},
        {"no reason", "HTTP/1.1 204\r\n\r\n", false, 100},
        {"continue, then the answer", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n\r\n", false, 100},
        {"folded", "HTTP/1.1 200 OK\r\nA: one\r\n two\r\nB: c\r\n\r\n", false, 100},
        {"line split at the stream's buffer", "HTTP/1.1 200 OK\r\nA: " + longValue + "\r\nB: c\r\n\r\n",
         false, 100},
        {"leading CR LF", "\r\nHTTP/1.1 200 OK\r\n\r\n", false, 100},
        {"bad version", "HTTX/1.1 200 OK\r\n\r\nrest", false, 100},
        {"status too long", "HTTP/1.1 2000 OK\r\n\r\n", false, 100},
        {"status not a number", "HTTP/1.1 2x0 OK\r\nA: b\r\n\r\nrest", false, 100},
        {"reason too long", "HTTP/1.1 200 " + std::string(600, 'r') + "\r\n\r\n", false, 100},
        {"too many fields", "HTTP/1.1 200 OK\r\nA: 1\r\nB: 2\r\nC: 3\r\n\r\n", false, 2},
        {"no empty line", "HTTP/1.1 200 OK\r\nA: b\r\n", true, 100},
        {"a line that starts with CR", "HTTP/1.1 200 OK\r\nA: b\r\n\rC: d\r\n\r\nrest", false, 100},
        {"status line cut", "HTTP/1.1 20", true, 100},
        {"nothing", "", true, 100},
    };
    expectBufferedReadingMatchesTheStream<HTTPResponse>(cases);
}

namespace
{
// Declared but never defined, as it serves only as a template argument. Being local to this file,
// it gives the test an instantiation of ThreadText that no other file can name, so no other use
// can alter the capacities checked here.
struct TextOfTheTest;
} // namespace

TEST(HeadReaderThreadText, ShortTextsServeTheNextHeadButLongOnesAreNotKept)
{
    using Text = HeadReader::ThreadText<TextOfTheTest>;
    {
        // The blocks matter: each Text must be destroyed before the next is made, since that is
        // when its strings become available again.
        Text text;
        text.first().assign(200, 'n');
        text.second().assign(100, 'v');
    }
    {
        Text text;
        // Capacity is what shows reuse: a fresh string would not have room for 200 characters.
        EXPECT_GE(text.first().capacity(), 200u);
        EXPECT_GE(text.second().capacity(), 100u);
        // A peer's long value.
        text.second().assign(8192, 'v');
    }
    {
        Text text;
        // Only the long string has to be given up. The test fixes no exact threshold, just that
        // 100 and 200 characters are kept and 8192 are not.
        EXPECT_LT(text.second().capacity(), 8192u);
        // A head read meanwhile has strings of its own.
        text.first().assign(100, 'n');
        // Made while text is still in use, so it must not be handed the same strings: writing to
        // one would overwrite the head being read with the other.
        Text inner;
        EXPECT_TRUE(inner.first().empty());
        EXPECT_NE(inner.first().data(), text.first().data());
    }
}
