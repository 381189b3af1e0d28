/*
 * Tests HTTP messages as values and as text: typed accessors over the header fields, writing a
 * message to a stream, reading it back, and the cookies and credentials carried in fields. Most
 * tests set a field through one accessor and look at it through another or through the raw field,
 * which pins down both the stored form and its interpretation. The reading tests are tables that
 * pair an input with "ok" or the exact exception text, using readOutcome. They start from a
 * message with unusual contents, so that a failed read can be shown to leave its start line alone.
 */
#include "kivo/net/httpcookie.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/net/mediatype.h"
#include "kivo/net/netexception.h"

#include "kivo/datetime.h"
#include "kivo/exception.h"

#include "fieldpairs.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace Kivo;
using namespace Kivo::Net;
using Kivo::Test::pairsOf;
using Pairs = Kivo::Test::FieldPairs;

namespace
{

// "ok", or the display text of the exception that reading threw.
template <class Message> std::string readOutcome(Message& message, const std::string& text)
{
    std::istringstream istr(text);
    try
    {
        message.read(istr);
        return "ok";
    }
    catch (const Kivo::Exception& exc)
    {
        // Only the library's own exceptions become text; any other type passes through and fails
        // the test. The message is the caller's, so its state after a failed read can still be
        // examined.
        return exc.displayText();
    }
}

std::string written(const HTTPMessage& message)
{
    std::ostringstream ostr;
    message.write(ostr);
    return ostr.str();
}

} // namespace

TEST(HTTPMessage, FramingFields)
{
    HTTPRequest request;
    // The value -1 stands for an unknown length, which differs from a length of 0: an absent field
    // and an empty one both read as -1, and setting -1 removes the field. Text that is not wholly
    // a number, such as "12x", throws instead.
    EXPECT_EQ(request.getContentLength(), -1);
    request.setContentLength(0);
    EXPECT_EQ(request.get("content-length"), "0");
    // Larger than 2^32 = 4294967296, so a length squeezed into 32 bits anywhere on the way would
    // come back changed.
    request.setContentLength64(5000000000LL);
    EXPECT_EQ(request.getContentLength(), 5000000000LL);
    request.setContentLength(-1);
    EXPECT_FALSE(request.has("Content-Length"));
    request.set("Content-Length", "");
    EXPECT_EQ(request.getContentLength64(), -1);
    request.set("Content-Length", "12x");
    EXPECT_THROW(request.getContentLength(), SyntaxException);

    // "identity" is represented by having no field at all: it is the answer when the field is
    // absent, and setting it, in any letter case, removes the field.
    EXPECT_EQ(request.getTransferEncoding(), "identity");
    request.setChunkedTransferEncoding(true);
    EXPECT_EQ(request.getTransferEncoding(), "chunked");
    request.setTransferEncoding("IDENTITY");
    EXPECT_FALSE(request.has("Transfer-Encoding"));
    request.set("Transfer-Encoding", "Chunked");
    EXPECT_TRUE(request.getChunkedTransferEncoding());
    request.setChunkedTransferEncoding(false);
    EXPECT_FALSE(request.has("Transfer-Encoding"));

    request.setContentType(MediaType("text/plain; charset=utf-8"));
    EXPECT_EQ(request.getContentType(), "text/plain; charset=utf-8");
    // An empty type also removes the field, so no "Content-Type:" line without a value gets
    // written.
    request.setContentType("");
    EXPECT_EQ(request.getContentType(), "");
    EXPECT_FALSE(request.has("Content-Type"));
}

TEST(HTTPMessage, KeepAlive)
{
    // A Connection field, if present, decides alone: the connection is kept unless one of its
    // comma-separated tokens is "close" in any letter case. So HTTP/1.0 with "Upgrade" is kept,
    // and "closed" does not count as "close". Without the field, only the exact version "HTTP/1.1"
    // keeps the connection, which is why "http/1.1" does not.
    const struct
    {
        const char* version;
        const char* connection;
        bool keepAlive;
    } rows[] = {
        {"HTTP/1.1", nullptr, true},        {"HTTP/1.0", nullptr, false},
        {"http/1.1", nullptr, false},       {"HTTP/1.1", "cLoSe", false},
        {"HTTP/1.0", "Upgrade", true},      {"HTTP/1.0", "Keep-Alive", true},
        {"HTTP/1.1", "TE, close", false},   {"HTTP/1.1", "close ,TE", false},
        {"HTTP/1.1", "TE,\tClose ", false}, {"HTTP/1.1", "TE, closed", true},
    };
    for (const auto& row : rows)
    {
        HTTPResponse response;
        response.setVersion(row.version);
        // A null entry means that no Connection field is set, which is not the same as setting an
        // empty one.
        if (row.connection)
            response.set("Connection", row.connection);
        EXPECT_EQ(response.getKeepAlive(), row.keepAlive)
            << row.version << " " << (row.connection ? row.connection : "");
    }
    HTTPRequest request;
    request.setKeepAlive(false);
    EXPECT_EQ(request.get("Connection"), "Close");
    request.setKeepAlive(true);
    EXPECT_EQ(request.get("Connection"), "Keep-Alive");

    // "close" in any of several Connection fields counts; in fields of
    // names as long that sort next to them, it does not.
    HTTPResponse several;
    several.add("Connection", "TE");
    several.add("CONNECTION", "Upgrade");
    several.add("connection", "close");
    EXPECT_FALSE(several.getKeepAlive());
    // The version here is the default HTTP/1.0, so the connection is kept only because a
    // Connection field exists. The two near-names differ from it in the last letter alone and sort
    // directly before and after it, which would expose a search that runs one field too far either
    // way.
    HTTPResponse others;
    others.add("Connection", "TE");
    others.add("Connectiom", "close");
    others.add("Connectioo", "close");
    EXPECT_TRUE(others.getKeepAlive());

    // The same among many fields, which are searched for the name.
    for (HTTPResponse* pResponse : {&several, &others})
    {
        // The added fields all have the value "close" under other names, so a lookup that lands on
        // a wrong field would change the answer for others.
        for (int i = 0; i < 20; ++i)
            pResponse->add("X-" + std::to_string(i), "close");
    }
    EXPECT_FALSE(several.getKeepAlive());
    EXPECT_TRUE(others.getKeepAlive());
    // With HTTP/1.0 and no Connection field the answer is false, although 20 fields are present.
    // Adding "Keep-Alive" turns it to true, and a further "close" turns it back, since "close"
    // wins over other tokens whatever the order.
    HTTPResponse many;
    many.setVersion("HTTP/1.0");
    for (int i = 0; i < 20; ++i)
        many.add("Y-" + std::to_string(i), "close");
    EXPECT_FALSE(many.getKeepAlive());
    many.add("Connection", "Keep-Alive");
    EXPECT_TRUE(many.getKeepAlive());
    many.add("Connection", "close");
    EXPECT_FALSE(many.getKeepAlive());
}

TEST(HTTPRequest, WritesAndReadsBack)
{
    HTTPRequest request(HTTPRequest::HTTP_POST, "/a?b=c", HTTPMessage::HTTP_1_1);
    request.setHost("example.org", 8080);
    request.setContentLength(3);
    // Content-Length comes out before Host although Host was set first: fields are kept sorted by
    // name, not in order of insertion.
    EXPECT_EQ(written(request),
              "POST /a?b=c HTTP/1.1\r\nContent-Length: 3\r\nHost: example.org:8080\r\n\r\n");

    // The bytes after the empty line belong to the body, so reading the head must leave "abc" in
    // the stream.
    std::istringstream istr(written(request) + "abc");
    HTTPRequest copy;
    copy.read(istr);
    EXPECT_EQ(copy.getMethod(), "POST");
    EXPECT_EQ(copy.getURI(), "/a?b=c");
    EXPECT_EQ(copy.getVersion(), "HTTP/1.1");
    EXPECT_EQ(copy.getHost(), "example.org:8080");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(istr), {}), "abc");

    EXPECT_EQ(written(HTTPRequest()), "GET / HTTP/1.0\r\n\r\n");
    // These two ports are left out of the Host field, whereas 8080 above is written.
    for (UInt16 port : {80, 443})
    {
        request.setHost("h", port);
        EXPECT_EQ(request.getHost(), "h");
    }
    EXPECT_THROW(HTTPRequest().getHost(), NotFoundException);
}

TEST(HTTPRequest, ReadingIsBounded)
{
    // Both are exactly at their limits: 32 characters for the method and 1 + 4095 = 4096 for the
    // URI. The rows that add one more character must fail.
    const std::string method32(32, 'M');
    const std::string uri4096 = "/" + std::string(4095, 'u');
    // Line ends before the request line are skipped. A version must be followed by something, so
    // "HTTP/1.1" at the very end of the input is refused. In "GET /" followed by a Host line, the
    // next word "Host:" is taken for the version and fails as such.
    const struct
    {
        std::string text;
        const char* outcome;
    } rows[] = {
        {"", "No message received"},
        {"\r\n", "Malformed message: No HTTP request header"},
        {"\r\n\r\nGET / HTTP/1.1\r\n\r\n", "ok"},
        {method32 + " / HTTP/1.1\r\n\r\n", "ok"},
        {method32 + "M / HTTP/1.1\r\n\r\n", "Malformed message: HTTP request method invalid or too long"},
        {"GET", "Malformed message: HTTP request method invalid or too long"},
        {"GET " + uri4096 + " HTTP/1.1\r\n\r\n", "ok"},
        {"GET " + uri4096 + "u HTTP/1.1\r\n\r\n", "Malformed message: HTTP request URI invalid or too long"},
        {"GET / HTTP/1.10\r\n\r\n", "Malformed message: Invalid HTTP version string"},
        {"GET / HTTP/1.1", "Malformed message: Invalid HTTP version string"},
        {"GET / HTTP/2\r\n\r\n", "ok"},
        {"GET / SMUGGLE\r\n\r\n", "Malformed message: Invalid HTTP version string"},
        {"GET / HTTP/\r\n\r\n", "Malformed message: Invalid HTTP version string"},
        {"GET / HTTP/1.\r\n\r\n", "Malformed message: Invalid HTTP version string"},
        {"GET / HTTP/1.x\r\n\r\n", "Malformed message: Invalid HTTP version string"},
        {"GET / http/1.1\r\n\r\n", "Malformed message: Invalid HTTP version string"},
        {"GET /\r\nHost: h\r\n\r\n", "Malformed message: Invalid HTTP version string"},
        {"GET / HTTP/1.1\r\nBad: x\ry\r\n\r\n", "Malformed message: Field value too long/no CRLF found"},
    };
    for (const auto& row : rows)
    {
        // None of these values is a default, so a failed read that reset the message would be
        // noticed as well as one that overwrote it.
        HTTPRequest request("PUT", "/old", "HTTP/1.0");
        EXPECT_EQ(readOutcome(request, row.text), row.outcome) << row.text.substr(0, 60);
        if (std::string(row.outcome) != "ok")
        {
            // This also holds for the last row, where the request line is valid and only a field
            // is bad: the start line may be stored only once the fields have been read.
            EXPECT_EQ(request.getMethod(), "PUT");
            EXPECT_EQ(request.getURI(), "/old");
            EXPECT_EQ(request.getVersion(), "HTTP/1.0");
        }
    }
}

TEST(HTTPRequest, VersionMayComeFromTheNextLine)
{
    // A line end between URI and version is treated like any other blank, so the request line may
    // span two lines and the fields start after the second.
    HTTPRequest request;
    ASSERT_EQ(readOutcome(request, "GET /x\r\nHTTP/1.1\r\nHost: h\r\n\r\n"), "ok");
    EXPECT_EQ(request.getVersion(), "HTTP/1.1");
    EXPECT_EQ(request.getHost(), "h");
}

TEST(HTTPRequest, Cookies)
{
    HTTPRequest request;
    NameValueCollection cookies;
    cookies.add("b", "2");
    cookies.add("a", "1");
    request.setCookies(cookies);
    // The collection is sorted by name, so "a" is written first although "b" was added first.
    EXPECT_EQ(request.get("Cookie"), "a=1; b=2");
    // A second Cookie field is read together with the first, the quotes around its value are
    // dropped, and both values of "a" are kept in the order they came.
    request.add("Cookie", "a=\"3\"");
    NameValueCollection read;
    request.getCookies(read);
    EXPECT_EQ(pairsOf(read), (Pairs{{"a", "1"}, {"a", "3"}, {"b", "2"}}));
}

TEST(HTTPRequest, Credentials)
{
    HTTPRequest request;
    // The old contents show that scheme is cleared even when the call throws for lack of
    // credentials.
    std::string scheme = "stale";
    std::string info = "stale";
    EXPECT_FALSE(request.hasCredentials());
    EXPECT_THROW(request.getCredentials(scheme, info), NotAuthenticatedException);
    EXPECT_EQ(scheme, "");
    // Blanks before the scheme and between scheme and info are skipped, but those after the info
    // stay part of it.
    request.set("Authorization", "  Basic   dG9rZW4=  ");
    request.getCredentials(scheme, info);
    EXPECT_EQ(scheme, "Basic");
    EXPECT_EQ(info, "dG9rZW4=  ");

    // Proxy credentials live in a field of their own, so the Authorization field set above does
    // not affect them.
    request.setProxyCredentials("Digest", "a=b");
    EXPECT_TRUE(request.hasProxyCredentials());
    EXPECT_EQ(request.get("Proxy-Authorization"), "Digest a=b");
    request.getProxyCredentials(scheme, info);
    EXPECT_EQ(info, "a=b");
}

TEST(HTTPRequest, WritingRefusesLineBreaksInTheRequestLine)
{
    for (const char* uri : {"/a HTTP/1.1\r\nX-Injected: 1\r\n", "/a\nb"})
    {
        // The constructor accepts such a URI; it is write that refuses it. The check has to come
        // before any output, since a line break would let part of the URI pass as a header field.
        // The empty stream proves that nothing was sent.
        HTTPRequest request("GET", uri);
        std::ostringstream ostr;
        EXPECT_THROW(request.write(ostr), MessageException);
        EXPECT_EQ(ostr.str(), "");
    }
}

TEST(HTTPResponse, StatusesAndReasons)
{
    EXPECT_EQ(written(HTTPResponse()), "HTTP/1.0 200 OK\r\n\r\n");
    HTTPResponse response;
    response.setStatusAndReason(HTTPResponse::HTTP_NOT_FOUND);
    EXPECT_EQ(response.getReason(), "Not Found");
    // setStatus changes the number alone, so the earlier reason stays; setStatusAndReason is the
    // call that keeps the two in step.
    response.setStatus(HTTPResponse::HTTP_OK);
    EXPECT_EQ(response.getReason(), "Not Found");
    // A number without a named status is accepted as it is; only text that is not a number is
    // refused.
    response.setStatus("999");
    EXPECT_EQ(response.getStatus(), 999);
    EXPECT_THROW(response.setStatus("x"), SyntaxException);

    const struct
    {
        int status;
        const char* reason;
    } rows[] = {
        {100, "Continue"},
        {206, "Partial Content"},
        {306, "???"},
        {307, "Temporary Redirect"},
        {408, "Request Time-out"},
        {418, "???"},
        {102, "???"},
        {505, "HTTP Version not supported"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(HTTPResponse::getReasonForStatus(static_cast<HTTPResponse::HTTPStatus>(row.status)),
                  row.reason);
    EXPECT_EQ(HTTPResponse(HTTPResponse::HTTP_GATEWAY_TIME_OUT).getReason(), "Gateway Time-out");
    // An empty reason passed explicitly is kept and not replaced by the standard phrase.
    EXPECT_EQ(HTTPResponse("HTTP/1.1", HTTPResponse::HTTP_OK, "").getReason(), "");
}

TEST(HTTPResponse, ReadingIsBounded)
{
    // The longest reason accepted. A longer one is an error, not cut short, and so is a reason
    // that the input ends in before any line end, as in "HTTP/1.1 200 OK".
    const std::string reason512(512, 'r');
    const struct
    {
        std::string text;
        const char* outcome;
        int status;
        // Used only in rows that succeed; the 0 and the empty reason in the failing rows are
        // fillers. A status of more than three characters fails on its length, while "20x" has the
        // right length and fails later, as a number.
        std::string reason;
    } rows[] = {
        {"HTTP/1.1 404 Not Found\r\nA: 1\r\n\r\n", "ok", 404, "Not Found"},
        {"\r\nHTTP/1.1 200\r\n\r\n", "ok", 200, ""},
        {"HTTP/1.1 200 " + reason512 + "\r\n\r\n", "ok", 200, reason512},
        {"HTTP/1.1 200 " + reason512 + "rest\r\n\r\n", "Malformed message: HTTP reason string too long", 0,
         ""},
        {"HTTP/1.1 200 OK", "Malformed message: HTTP reason string too long", 0, ""},
        {"HTTP/1.1 2000 OK\r\n\r\n", "Malformed message: Invalid HTTP status code", 0, ""},
        {"HTTP/1.1 20", "Malformed message: Invalid HTTP status code", 0, ""},
        {"HTTP/1.1 20x OK\r\n\r\n", "Syntax error: Not a valid integer: 20x", 0, ""},
        {"HTTP/1.10 200 OK\r\n\r\n", "Malformed message: Invalid HTTP version string", 0, ""},
        {"ICY 200 OK\r\n\r\n", "Malformed message: Invalid HTTP version string", 0, ""},
        {"HTTP/a.b 200 OK\r\n\r\n", "Malformed message: Invalid HTTP version string", 0, ""},
        {"", "No message received", 0, ""},
        {" \r\n", "Malformed message: No HTTP response header", 0, ""},
    };
    for (const auto& row : rows)
    {
        HTTPResponse response(HTTPResponse::HTTP_GONE);
        EXPECT_EQ(readOutcome(response, row.text), row.outcome) << row.text.substr(0, 60);
        const bool ok = std::string(row.outcome) == "ok";
        // After a failure the status and reason must still be those of the constructor, 410 and
        // "Gone", and the version its default.
        EXPECT_EQ(response.getStatus(), ok ? row.status : 410);
        EXPECT_EQ(response.getReason(), ok ? row.reason : std::string("Gone"));
        EXPECT_EQ(response.getVersion(), ok ? "HTTP/1.1" : "HTTP/1.0");
    }
}

TEST(HTTPResponse, StatusCutByTheEndOfInputIsRefused)
{
    // The number looks whole, but with no line end after it more digits could have followed. The
    // same line ended by CR LF is accepted in the table above.
    HTTPResponse response;
    EXPECT_NE(readOutcome(response, "HTTP/1.1 200"), "ok");
}

TEST(HTTPResponse, DateRoundTrip)
{
    HTTPResponse response;
    EXPECT_THROW(response.getDate(), NotFoundException);
    // A whole second on a leap day: the field's format has no fractions, so a time with a fraction
    // could not come back equal.
    const Timestamp when = DateTime(2024, 2, 29, 13, 4, 5).timestamp();
    response.setDate(when);
    EXPECT_EQ(response.get("Date"), "Thu, 29 Feb 2024 13:04:05 GMT");
    EXPECT_EQ(response.getDate(), when);
    response.set("Date", "yesterday");
    EXPECT_THROW(response.getDate(), SyntaxException);
}

TEST(HTTPResponse, Cookies)
{
    HTTPResponse response;
    HTTPCookie first("a", "1");
    first.setPath("/");
    response.addCookie(first);
    response.addCookie(HTTPCookie("b", "2"));
    EXPECT_EQ(written(response), "HTTP/1.0 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n\r\n");
    // Starts with three cookies to show that getCookies replaces the contents of the vector
    // instead of adding to them; the result has exactly the two sent, in field order.
    std::vector<HTTPCookie> cookies(3);
    response.getCookies(cookies);
    ASSERT_EQ(cookies.size(), 2u);
    EXPECT_EQ(cookies[0].getName(), "a");
    EXPECT_EQ(cookies[0].getPath(), "/");
    EXPECT_EQ(cookies[1].getValue(), "2");
}

// A version 1 cookie's quoted values escape '"' and '\\': what a server sets
// is what the client reads, and no part of a value turns into an attribute.
TEST(HTTPResponse, VersionOneCookieValuesRoundTrip)
{
    // The first value is the telling one: were its quote written without an escape, the value
    // would end after "a" and the rest would be read as a Domain attribute. The others cover a
    // backslash right before the closing quote, a lone quote and an empty value.
    for (const char* value : {"a\"; Domain=evil.example; x=\"y", "back\\slash\\", "\"", "plain", ""})
    {
        HTTPCookie cookie("c", value);
        // The version has to be set for this form, as version 0 cookies are written without
        // quotes, like a=1 in the test above.
        cookie.setVersion(1);
        cookie.setPath("/p\"q");
        cookie.setComment("say \"hi\"");
        HTTPResponse response;
        response.addCookie(cookie);
        std::vector<HTTPCookie> cookies;
        response.getCookies(cookies);
        // Fatal, because the checks below index the first element, which an empty result would not
        // have.
        ASSERT_EQ(cookies.size(), 1u) << value;
        EXPECT_EQ(cookies[0].getValue(), value);
        EXPECT_EQ(cookies[0].getDomain(), "") << value;
        EXPECT_EQ(cookies[0].getPath(), "/p\"q") << value;
        EXPECT_EQ(cookies[0].getComment(), "say \"hi\"") << value;
        EXPECT_EQ(cookies[0].getVersion(), 1) << value;
    }
}

TEST(HTTPResponse, TheFirstPairOfASetCookieFieldIsTheCookie)
{
    // Position decides, not the name: "path=p" in first place is a cookie called path, and only
    // the later Path is the attribute. Unknown attributes such as SameSite or Foo are skipped and
    // do not become cookies, a semicolon inside quotes does not end the value, and a missing Path
    // reads as empty.
    const struct
    {
        const char* field;
        const char* name;
        const char* value;
        const char* path;
        bool secure;
    } rows[] = {
        {"id=5; SameSite=Lax; Path=/", "id", "5", "/", false},
        {"zz=1; Foo=bar; path=/x", "zz", "1", "/x", false},
        {"a=\"x;y\"; Path=/q", "a", "x;y", "/q", false},
        {"sid=abc; Secure; HttpOnly; Priority=High; Partitioned", "sid", "abc", "", true},
        {"path=p; Path=/r", "path", "p", "/r", false},
    };
    for (const auto& row : rows)
    {
        HTTPResponse response;
        // The raw field is added instead of a cookie object, so that the parser meets text that
        // addCookie might not write.
        response.add("Set-Cookie", row.field);
        std::vector<HTTPCookie> cookies;
        response.getCookies(cookies);
        ASSERT_EQ(cookies.size(), 1u) << row.field;
        EXPECT_EQ(cookies[0].getName(), row.name) << row.field;
        EXPECT_EQ(cookies[0].getValue(), row.value) << row.field;
        EXPECT_EQ(cookies[0].getPath(), row.path) << row.field;
        EXPECT_EQ(cookies[0].getSecure(), row.secure) << row.field;
    }
}
