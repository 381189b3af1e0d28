// The server formats the heads of its answers without going through a stream;
// these tests hold its octets to those HTTPResponse::write gives for the same
// answer, sent every way a handler can send one.

#include "loopbackconnection.h"

#include "kivo/net/httpserverparams.h"
#include "kivo/net/httpserverrequestimpl.h"
#include "kivo/net/httpserverresponseimpl.h"
#include "kivo/net/httpserversession.h"
#include "kivo/net/netexception.h"
#include "receiveall.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace Kivo;
using namespace Kivo::Net;
using Kivo::Test::receiveAll;

namespace ResponseHeadTests
{

// The call that sends the answer: BUFFER uses sendBuffer, STREAM writes to send(), and FILE_HEAD
// uses redirect(), which sends a head without a body.
enum class Way
{
    BUFFER,
    STREAM,
    FILE_HEAD
};

// One answer to compare: the request the client sends, what is set on the response before sending,
// and the way it is sent.
struct HeadCase
{
    const char* name;
    const char* request;
    int status;
    const char* reason; // null: the standard one
    bool keepAlive;
    Int64 contentLength; // negative: none
    bool chunked;
    std::vector<std::pair<std::string, std::string>> fields;
    Way way;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HeadCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const HeadCase& c, std::ostream* os)
{
    *os << c.name;
}

// 13 octets long. The cases that set a Content-Length give 13, and the chunked one expects the
// chunk size D; all of them change with this text.
const std::string BODY = "hello, world!";

// Sets the response up as a handler would, before anything is sent. The request must already have
// been read, as its version is copied.
void prepare(HTTPServerResponseImpl& response, const HTTPServerRequestImpl& request, const HeadCase& c)
{
    response.setVersion(request.getVersion());
    if (c.reason)
        response.setStatusAndReason(HTTPResponse::HTTPStatus(c.status), c.reason);
    else
        response.setStatusAndReason(HTTPResponse::HTTPStatus(c.status));
    // A fixed date keeps the clock out of the compared octets.
    response.set(HTTPResponse::DATE, "Fri, 18 Dec 2026 02:30:00 GMT");
    response.setKeepAlive(c.keepAlive);
    // Added rather than set, so that the Set-Cookie and set-cookie of the ExtraFields case both
    // stay in the head.
    for (const auto& field : c.fields)
        response.add(field.first, field.second);
    // With a negative length the field is left out here; sendBuffer then supplies its own, while
    // the UpToTheEnd case sends without one and its body ends with the connection.
    if (c.contentLength >= 0)
        response.setContentLength64(c.contentLength);
    response.setChunkedTransferEncoding(c.chunked);
}

class ResponseHeadTest : public ::testing::TestWithParam<HeadCase>
{
};

// Sends the answer over a real connection, then has write() format the same response object, and
// compares what the client received with that head followed by the expected body.
TEST_P(ResponseHeadTest, SendsTheOctetsWriteGives)
{
    const HeadCase& c = GetParam();
    Kivo::Test::LoopbackConnection<> connection;
    // The request must be on its way before the request object is built below, because its version
    // and method are used right after construction.
    connection.client.sendBytes(c.request, int(std::string(c.request).size()));
    HTTPServerParams::Ptr pParams(new HTTPServerParams);
    std::string head;
    bool bodyWanted = false;
    {
        HTTPServerSession session(connection.accepted, pParams);
        HTTPServerResponseImpl response(session);
        HTTPServerRequestImpl request(response, session, pParams.get());
        prepare(response, request, c);
        // An answer to HEAD has the head of the matching GET but no body, even though the
        // handler's calls are the same.
        bodyWanted = request.getMethod() != HTTPRequest::HTTP_HEAD;
        switch (c.way)
        {
        case Way::BUFFER:
            response.sendBuffer(BODY.data(), BODY.size());
            break;
        case Way::STREAM:
            response.send() << BODY;
            break;
        case Way::FILE_HEAD:
            // redirect() is given the status again and adds the target to the head, so the case's
            // own 303 only repeats it. No body follows, whatever the method.
            response.redirect("/elsewhere", HTTPResponse::HTTP_SEE_OTHER);
            bodyWanted = false;
            break;
        }
        // The same answer, as the general path writes it.
        std::ostringstream general;
        // Comes after the sending, because sendBuffer and redirect put fields of their own into
        // the response. Written earlier, the text would lack them and the comparison would fail.
        response.write(general);
        head = general.str();
    }
    // The session closed its connection as it ended.
    const std::string received = receiveAll(connection.client);
    // Stops the test when less than a head arrived, since taking the body with substr below would
    // throw if it began past the end.
    ASSERT_GE(received.size(), head.size()) << received;
    EXPECT_EQ(head, received.substr(0, head.size()));
    const std::string body = received.substr(head.size());
    // The 13 octets are expected as a single chunk, "D" being 13 in hexadecimal, followed by the
    // zero chunk that ends the body.
    if (c.chunked)
        EXPECT_EQ("D\r\n" + BODY + "\r\n0\r\n\r\n", body);
    else
        EXPECT_EQ(bodyWanted ? BODY : std::string(), body);
}

const char* const GET_11 = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
const char* const GET_10 = "GET / HTTP/1.0\r\n\r\n";
const char* const HEAD_11 = "HEAD / HTTP/1.1\r\nHost: x\r\n\r\n";

// The cases vary the protocol version, keep-alive, the reason, the fields and the way of sending.
// Each name becomes part of a test's name, so it must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Answers, ResponseHeadTest,
    ::testing::Values(
        HeadCase{"BufferKeptAlive11", GET_11, 200, nullptr, true, -1, false, {}, Way::BUFFER},
        HeadCase{"BufferClosed11", GET_11, 200, nullptr, false, -1, false, {}, Way::BUFFER},
        HeadCase{"BufferKeptAlive10", GET_10, 200, nullptr, true, -1, false, {}, Way::BUFFER},
        HeadCase{"BufferClosed10", GET_10, 404, nullptr, false, -1, false, {}, Way::BUFFER},
        HeadCase{"OwnReason", GET_11, 299, "Fine Enough", true, -1, false, {}, Way::BUFFER},
        HeadCase{"EmptyReason", GET_11, 201, "", true, -1, false, {}, Way::BUFFER},
        HeadCase{"UnknownStatus", GET_11, 1234, nullptr, true, -1, false, {}, Way::BUFFER},
        HeadCase{"ExtraFields",
                 GET_11,
                 200,
                 nullptr,
                 true,
                 -1,
                 false,
                 {{"Server", "test/1.0"},
                  {"Content-Type", "text/plain"},
                  {"Set-Cookie", "a=1"},
                  {"set-cookie", "b=2"},
                  {"X-Empty", ""},
                  {"x-long", std::string(300, 'v')}},
                 Way::BUFFER},
        HeadCase{"BufferForHead", HEAD_11, 200, nullptr, true, -1, false, {}, Way::BUFFER},
        HeadCase{"StreamWithLength", GET_11, 200, nullptr, true, 13, false, {{"Server", "s"}}, Way::STREAM},
        HeadCase{"StreamWithLength10", GET_10, 500, nullptr, false, 13, false, {}, Way::STREAM},
        HeadCase{"StreamForHead", HEAD_11, 200, nullptr, true, 13, false, {}, Way::STREAM},
        HeadCase{"Chunked", GET_11, 200, nullptr, true, -1, true, {{"Content-Type", "a/b"}}, Way::STREAM},
        HeadCase{"UpToTheEnd", GET_11, 200, nullptr, true, -1, false, {}, Way::STREAM},
        HeadCase{"Redirect", GET_11, 303, nullptr, true, -1, false, {}, Way::FILE_HEAD}),
    [](const ::testing::TestParamInfo<HeadCase>& info) { return std::string(info.param.name); });

// A line break in the reason, a field name or a value is refused before
// anything is sent, with the error write gives, wherever in the text it
// stands.
TEST(ResponseHeadRefusalTest, LineBreaksAreRefusedAsByWrite)
{
    struct Broken
    {
        const char* reason;
        std::string name;
        std::string value;
    };
    // The listed rows put the break in the reason, in a field name, and inside or at the end of a
    // value. The loop below adds values with 0 to 33 letters before the break, LF at even places
    // and CR at odd ones: place 0 gives "\nv", and place 17 has 17 letters, CR, then "v".
    std::vector<Broken> broken = {
        {"OK\r\nX: y", "A", "b"},
        {"OK", "A", "b\nc"},
        {"OK", "A", "b\r"},
        {"OK", "Bad\rName", "b"},
        {"OK", "A", std::string(20, 'v') + "\n" + std::string(20, 'v')},
        {"O\nK", "A", "b"},
    };
    // A CR or LF at every place of a 16-octet block of the text, and of the
    // octets after the last whole block.
    for (std::size_t at = 0; at < 34; ++at)
        broken.push_back({"OK", "A", std::string(at, 'v') + (at % 2 ? "\r" : "\n") + "v"});
    for (const Broken& b : broken)
    {
        SCOPED_TRACE(b.reason + std::string(" / ") + b.name + ": " + b.value);
        Kivo::Test::LoopbackConnection<> connection;
        connection.client.sendBytes(GET_11, int(std::string(GET_11).size()));
        HTTPServerParams::Ptr pParams(new HTTPServerParams);
        {
            HTTPServerSession session(connection.accepted, pParams);
            HTTPServerResponseImpl response(session);
            HTTPServerRequestImpl request(response, session, pParams.get());
            response.setStatusAndReason(HTTPResponse::HTTP_OK, b.reason);
            // Setting the field is expected to accept the line break; the refusal comes only when
            // the head is formatted.
            response.set(b.name, b.value);
            std::string expected;
            try
            {
                // Asks the general path first, into a stream of its own that the client never
                // sees, to learn the text of the error the sending must match.
                std::ostringstream general;
                response.write(general);
            }
            catch (const MessageException& e)
            {
                expected = e.displayText();
            }
            // If write() accepted the text there would be no error to compare with, so the case
            // ends here.
            ASSERT_FALSE(expected.empty());
            try
            {
                response.sendBuffer(BODY.data(), BODY.size());
                // Reached only when sendBuffer returned without throwing, which means the broken
                // head was accepted.
                ADD_FAILURE() << "sent";
            }
            catch (const MessageException& e)
            {
                EXPECT_EQ(expected, e.displayText());
            }
        }
        // Not even the start of a status line may have gone out before the refusal. The session
        // has ended by now, so the read meets the end of the connection.
        EXPECT_EQ("", receiveAll(connection.client));
    }
}

// Answers one after the other on a thread, whose head text each formats
// anew, longer or shorter than the one before, most alike, some the same
// octets over again: each is the octets write gives for it, also where a
// value with a line break would make the text of the answer before.
TEST(ResponseHeadSequenceTest, EachAnswerIsTheOctetsWriteGivesWhateverCameBefore)
{
    using Fields = std::vector<std::pair<std::string, std::string>>;
    struct Answer
    {
        const char* reason;
        Fields fields;
    };
    const Fields plain = {{"Content-Type", "text/plain"}, {"X-A", "b"}};
    // The order matters, as each answer is judged against what the one before may have left on the
    // thread. Neighbours differ in as little as one letter (plain and plaim), the case of a name,
    // or a field more or less. The value "b\r\nX-B: c" would format to the same lines as the
    // separate fields X-A: b and X-B: c before it, so equal text alone does not show that a head
    // may be sent.
    const std::vector<Answer> answers = {
        {"OK", plain},
        {"OK", plain},
        {"OK", {{"Content-Type", "text/plaim"}, {"X-A", "b"}}},
        {"OK", {{"content-type", "text/plain"}, {"X-A", "b"}}},
        {"Ok", plain},
        {"OK", plain},
        {"OK", {{"Content-Type", "text/plain"}, {"X-A", "b"}, {"X-B", ""}}},
        {"OK", {{"Content-Type", "text/plain"}}},
        {"OK", {{"Content-Type", "text/plain"}, {"X-A", "b"}, {"X-B", "c"}}},
        // The text of the answer before, but one field holds a line break.
        {"OK", {{"Content-Type", "text/plain"}, {"X-A", "b\r\nX-B: c"}}},
        {"OK", {{"Content-Type", "text/plain"}, {"X-A", "b"}, {"X-C", std::string(40, 'c')}}},
        {"OK", {{"Content-Type", "text/plain"}, {"X-A", "b"}, {"X-C", std::string(40, 'c')}}},
        {"OK", {{"Content-Type", "text/plain"}, {"X-A", "b"}, {"X-C", std::string(39, 'c') + "d"}}},
    };
    for (std::size_t i = 0; i < answers.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Connection, session and response are new for each answer; the thread is what they share,
        // so anything carried over has to come from there.
        Kivo::Test::LoopbackConnection<> connection;
        connection.client.sendBytes(GET_11, int(std::string(GET_11).size()));
        HTTPServerParams::Ptr pParams(new HTTPServerParams);
        std::string head;
        std::string refusal;
        {
            HTTPServerSession session(connection.accepted, pParams);
            HTTPServerResponseImpl response(session);
            HTTPServerRequestImpl request(response, session, pParams.get());
            response.setVersion(request.getVersion());
            response.setStatusAndReason(HTTPResponse::HTTP_OK, answers[i].reason);
            response.set(HTTPResponse::DATE, "Fri, 18 Dec 2026 02:30:00 GMT");
            response.setKeepAlive(true);
            for (const auto& field : answers[i].fields)
                response.set(field.first, field.second);
            // As sendBuffer sets it.
            response.setContentLength(std::streamsize(BODY.size()));
            // Here write() runs before the sending, unlike in SendsTheOctetsWriteGives, so the
            // length had to be set by hand. Its result is either a head or the text of a refusal,
            // and the other string stays empty.
            try
            {
                std::ostringstream general;
                response.write(general);
                head = general.str();
            }
            catch (const MessageException& e)
            {
                refusal = e.displayText();
            }
            try
            {
                response.sendBuffer(BODY.data(), BODY.size());
                // Sending succeeded, so write() must not have refused. The catch below covers the
                // reverse: if only the sending refused, the empty refusal differs from its error
                // text.
                EXPECT_EQ("", refusal);
            }
            catch (const MessageException& e)
            {
                EXPECT_EQ(refusal, e.displayText());
            }
        }
        // A refused answer must leave the client with nothing at all, not with a head left from
        // the answer before.
        EXPECT_EQ(refusal.empty() ? head + BODY : std::string(), receiveAll(connection.client));
    }
}

} // namespace ResponseHeadTests
