/*
 * Checks parsing, composing, editing and resolving of URIs. Parsing splits the text and decodes
 * path and fragment while the query stays as written; toString encodes path and fragment again, so
 * many tests compare composed text, and several parse that text once more to see that nothing
 * changes meaning. The port follows the scheme: with none stored getPort gives the default of a
 * known scheme, and toString leaves a default port out. Text that cannot be parsed throws
 * SyntaxException.
 */
#include "kivo/exception.h"
#include "kivo/uri.h"

#include <gtest/gtest.h>

using namespace Kivo;

namespace
{

struct Parts
{
    const char* scheme;
    const char* userInfo;
    const char* host;
    unsigned short port; // getPort()
    const char* path;
    const char* query;
    const char* fragment;
};

void expectParts(const URI& uri, const Parts& p)
{
    EXPECT_EQ(uri.getScheme(), p.scheme);
    EXPECT_EQ(uri.getUserInfo(), p.userInfo);
    EXPECT_EQ(uri.getHost(), p.host);
    EXPECT_EQ(uri.getPort(), p.port);
    EXPECT_EQ(uri.getPath(), p.path);
    EXPECT_EQ(uri.getRawQuery(), p.query);
    EXPECT_EQ(uri.getFragment(), p.fragment);
}

void expectSyntaxError(const std::string& text, const std::string& message)
{
    try
    {
        URI uri(text);
        ADD_FAILURE() << text;
    }
    catch (const SyntaxException& exc)
    {
        EXPECT_EQ(exc.message(), message) << text;
    }
}

} // namespace

TEST(URI, ParseAndCompose)
{
    struct Case
    {
        const char* text;
        Parts parts;
        const char* composed; // null: the text itself
    };
    // Scheme and host are lowered, the user name keeps its case, and a port equal to the default
    // is dropped when composing. Without a scheme, "//host/a" is all path, whereas "host:8080/a"
    // is read as scheme "host" with path "8080/a". In "a/b%3Fc%23d" the decoded ? and # must be
    // encoded again, or they would start a query and a fragment.
    const Case cases[] = {
        {"HTTP://User@Host:8080/a%20b/c?x=1&y=%41#frag%20x",
         {"http", "User", "host", 8080, "/a b/c", "x=1&y=%41", "frag x"},
         "http://User@host:8080/a%20b/c?x=1&y=%41#frag%20x"},
        {"http://host/", {"http", "", "host", 80, "/", "", ""}, nullptr},
        {"http://host:80/", {"http", "", "host", 80, "/", "", ""}, "http://host/"},
        {"http://host:81/", {"http", "", "host", 81, "/", "", ""}, nullptr},
        {"http://host:/a", {"http", "", "host", 80, "/a", "", ""}, "http://host/a"},
        {"http://host:+81/a", {"http", "", "host", 81, "/a", "", ""}, "http://host:81/a"},
        {"http://[::1]:8080/x", {"http", "", "::1", 8080, "/x", "", ""}, nullptr},
        {"http://[::1]junk/x", {"http", "", "::1", 80, "/x", "", ""}, "http://[::1]/x"},
        {"http://u:p@[FE80::1]/", {"http", "u:p", "fe80::1", 80, "/", "", ""}, "http://u:p@[fe80::1]/"},
        {"http://a@b@host/", {"http", "b", "host", 80, "/", "", ""}, "http://b@host/"},
        {"http:x", {"http", "", "", 80, "x", "", ""}, nullptr},
        {"http://host", {"http", "", "host", 80, "", "", ""}, nullptr},
        {"http://host?q#f", {"http", "", "host", 80, "", "q", "f"}, nullptr},
        {"file:///c:/dir/f.txt", {"file", "", "", 0, "/c:/dir/f.txt", "", ""}, nullptr},
        {"mailto:john.doe@example.com", {"mailto", "", "", 0, "john.doe@example.com", "", ""}, nullptr},
        {"host:8080/a", {"host", "", "", 0, "8080/a", "", ""}, nullptr},
        {"//host/a", {"", "", "", 0, "//host/a", "", ""}, nullptr},
        {"../a/b", {"", "", "", 0, "../a/b", "", ""}, nullptr},
        {"?q", {"", "", "", 0, "", "q", ""}, nullptr},
        {"#f", {"", "", "", 0, "", "", "f"}, nullptr},
        {"a#b?c", {"", "", "", 0, "a", "", "b?c"}, nullptr},
        {"a/b%3Fc%23d", {"", "", "", 0, "a/b?c#d", "", ""}, nullptr},
        {"ftp://ftp.example.com:2121/pub/%E9t%E9",
         {"ftp", "", "ftp.example.com", 2121, "/pub/\xE9t\xE9", "", ""},
         nullptr},
        {"", {"", "", "", 0, "", "", ""}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        URI uri(c.text);
        expectParts(uri, c.parts);
        std::string composed = uri.toString();
        EXPECT_EQ(composed, c.composed ? c.composed : c.text);
        EXPECT_EQ(URI(composed).toString(), composed);
        // Starts with scheme, host, port, path, query and fragment set, so a part left over from
        // the old value breaks the comparison.
        URI assigned("http://old:1/x?y#z");
        assigned = c.text;
        EXPECT_EQ(assigned, uri);
    }

    URI uri("HTTP://User@Host:8080/a%20b/c?x=1&y=%41#frag%20x");
    EXPECT_EQ(uri.getPathEtc(), "/a%20b/c?x=1&y=%41#frag%20x");
    EXPECT_EQ(uri.getPathAndQuery(), "/a%20b/c?x=1&y=%41");
    EXPECT_EQ(uri.getQuery(), "x=1&y=A");
    EXPECT_EQ(uri.getAuthority(), "User@host:8080");
    EXPECT_EQ(URI("http://[::1]:8080/x").getAuthority(), "[::1]:8080");
    EXPECT_TRUE(URI("//host/a").isRelative());
    EXPECT_FALSE(URI("http:x").isRelative());
}

// What toString writes parses back to an equal URI, also for texts whose
// parts could be misread when written back (an empty authority before a
// path beginning "//", nothing after the scheme, an empty path).
TEST(URI, ComposedTextReadsBackTheSame)
{
    struct Case
    {
        const char* text;
        bool normalize;
        const char* composed;
    };
    const Case cases[] = {
        {"x:////evil/p", false, "x:////evil/p"},
        {"file:evil/p", false, "file:evil/p"},
        {"file:////evil/p", false, "file:////evil/p"},
        {"http://", false, "http://"},
        {"n:?", false, "n://"},
        {"x:.", true, "x://"},
        {"x:?q", false, "x:?q"},
        {"x:#f", false, "x:#f"},
        {"http://h?q", false, "http://h?q"},
        {"file:///a", false, "file:///a"},
        {"file:", false, nullptr},
        {"a%3Ab/c:d", false, "a%3Ab/c:d"},
        {"./a:b", false, "./a:b"},
        {"h://[[]x/p", false, "h://[[]/p"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        if (!c.composed)
        {
            EXPECT_THROW(URI{c.text}, SyntaxException);
            continue;
        }
        URI uri(c.text);
        if (c.normalize)
            uri.normalize();
        EXPECT_EQ(uri.toString(), c.composed);
        URI again(uri.toString());
        EXPECT_EQ(again, uri);
        // A path beginning "//" written without an authority would read back with its first
        // segment as the host.
        EXPECT_EQ(again.getHost(), uri.getHost());
    }
}

TEST(URI, SchemesAreLettersDigitsAndPlusMinusDot)
{
    expectSyntaxError(":http://evil/", "invalid URI scheme");
    for (const std::string text : {" http://h/", "ht tp://h/", "1x:y", "a_b:c"})
        expectSyntaxError(text, "invalid URI scheme: " + text.substr(0, text.find(':')));
    // The lengths keep the embedded zero byte, at which a plain literal would end: 10 characters
    // of text, and 20 of message plus the 5 of the scheme.
    expectSyntaxError(std::string("ht\0tp://h/", 10), std::string("invalid URI scheme: ht\0tp", 25));
    EXPECT_EQ(URI("svn+ssh://h/r").getScheme(), "svn+ssh");
    EXPECT_EQ(URI("c:\\dir").getScheme(), "c");
}

TEST(URI, Errors)
{
    expectSyntaxError("http:", "URI scheme must be followed by authority or path: http:");
    expectSyntaxError("http://[::1/x", "unterminated IPv6 address");
    // The two longest are 2^32 + 80 and 2^64 + 80, which would pass as port 80 if the number were
    // allowed to wrap; 65536 is one past the largest port.
    for (const char* port : {"0", "65536", "-80", "x", "80x", "4294967376", "18446744073709551696"})
        expectSyntaxError(std::string("http://host:") + port + "/a",
                          std::string("bad or invalid port number: ") + port);
    expectSyntaxError("http://host/a%", "URI encoding: no hex digit following percent sign: /a%");
    expectSyntaxError("http://host/a#%4", "URI encoding: two hex digits must follow percent sign: %4");
    expectSyntaxError("http://host/a%4G", "URI encoding: not a hex digit");

    // Assignment has emptied the URI; what was parsed before the failure stays.
    URI uri("ftp://old/x?q");
    EXPECT_THROW(uri = "http://host:0/a", SyntaxException);
    EXPECT_EQ(uri.getScheme(), "http");
    EXPECT_EQ(uri.getPort(), 80);
    EXPECT_EQ(uri.getHost(), "");
    EXPECT_EQ(uri.getPath(), "");

    // The user information may hold a password: it never reaches an
    // exception text.
    try
    {
        uri.setUserInfo("user:secret%");
        ADD_FAILURE();
    }
    catch (const SyntaxException& exc)
    {
        EXPECT_EQ(exc.message().find("secret"), std::string::npos) << exc.message();
    }

    // setRawQuery stores without checking, so a bad escape comes to light only when getQuery
    // decodes. Comparing with a string parses that string, and so can throw too.
    URI badQuery;
    badQuery.setRawQuery("a=%zz");
    EXPECT_THROW(badQuery.getQuery(), SyntaxException);
    EXPECT_THROW((void)(badQuery == "http:"), SyntaxException);
}

TEST(URI, EncodeAndDecode)
{
    struct EncodeCase
    {
        std::string text;
        std::string reserved;
        std::string expected;
    };
    // The reserved characters are encoded in addition to those that are encoded in any case:
    // "?#&=" passes unchanged with no reserved set, while "&=" given as reserved turns "a&b=c"
    // into "a%26b%3Dc".
    const EncodeCase encodes[] = {
        {"a b/c?d#e%", "?#", "a%20b/c%3Fd%23e%25"},
        {"\x7F\xE9\x80\xFF", "", "%7F%E9%80%FF"},
        {std::string("\x01\x00", 2), "", "%01%00"},
        {"~-._", "?#", "~-._"},
        {"?#&=", "", "?#&="},
        {"%<>{}|\\\"^`", "", "%25%3C%3E%7B%7D%7C%5C%22%5E%60"},
        {"a&b=c", "&=", "a%26b%3Dc"},
    };
    for (const EncodeCase& c : encodes)
    {
        // The prefix shows that encode appends to the output; decode does likewise, as the "x"
        // further down shows.
        std::string encoded = "pre:";
        URI::encode(c.text, c.reserved, encoded);
        EXPECT_EQ(encoded, "pre:" + c.expected);
        std::string decoded;
        URI::decode(c.expected, decoded);
        EXPECT_EQ(decoded, c.text);
    }

    std::string decoded = "x";
    URI::decode("a%2fb%2F", decoded);
    EXPECT_EQ(decoded, "xa/b/");
    decoded.clear();
    // A plus sign stays as it is and does not stand for a space.
    URI::decode("a+b", decoded);
    EXPECT_EQ(decoded, "a+b");
    decoded.clear();
    EXPECT_THROW(URI::decode("ab%4G", decoded), SyntaxException);
    // What was decoded before the bad escape stays in the output.
    EXPECT_EQ(decoded, "ab");
    EXPECT_THROW(URI::decode("%", decoded), SyntaxException);
    EXPECT_THROW(URI::decode("%G", decoded), SyntaxException);
}

TEST(URI, Setters)
{
    URI uri("http://host/");
    uri.setScheme("HTTPS");
    // Port 80 was kept from the http text and is not the default of https, so it now shows;
    // setPort(0) goes back to the default, 443.
    EXPECT_EQ(uri.toString(), "https://host:80/");
    uri.setPort(0);
    EXPECT_EQ(uri.toString(), "https://host/");
    EXPECT_EQ(uri.getPort(), 443);

    // setHost keeps the case given and setAuthority lowers it; setAuthority also leaves %40 in the
    // user information alone, whereas setUserInfo decodes it to @.
    uri.setHost("Host");
    EXPECT_EQ(uri.getHost(), "Host");
    uri.setAuthority("us%40er@Host:81");
    EXPECT_EQ(uri.getUserInfo(), "us%40er");
    EXPECT_EQ(uri.getHost(), "host");
    EXPECT_EQ(uri.getPort(), 81);
    uri.setUserInfo("us%40er");
    EXPECT_EQ(uri.getUserInfo(), "us@er");

    // setQuery encodes the space and the #, which would otherwise start the fragment, and leaves &
    // and = as separators; setRawQuery stores the text as it comes.
    uri.setQuery("a b&c=d#e");
    EXPECT_EQ(uri.getRawQuery(), "a%20b&c=d%23e");
    uri.setRawQuery("a b");
    EXPECT_EQ(uri.toString(), "https://us@er@host:81/?a b");

    URI h;
    h.setScheme("http");
    h.setHost("h");
    h.setRawQuery("x");
    EXPECT_EQ(h.toString(), "http://h?x");
    h.setRawQuery("");
    h.setPath("p");
    // Below an authority a path without a leading slash gets one, or "p" would run into the host.
    EXPECT_EQ(h.toString(), "http://h/p");
    h.setPathEtc("/a%20b?q=1#f%20g");
    EXPECT_EQ(h.getPath(), "/a b");
    EXPECT_EQ(h.getRawQuery(), "q=1");
    EXPECT_EQ(h.getFragment(), "f g");
    // The escape is decoded on setting; a ? needs no encoding inside a fragment, so it is written
    // plain.
    h.setFragment("x%3Fy");
    EXPECT_EQ(h.toString(), "http://h/a%20b?q=1#x?y");

    URI relative;
    relative.setHost("ignored");
    relative.setPath("a b");
    EXPECT_EQ(relative.toString(), "a%20b");

    URI onlyUserAndPort;
    onlyUserAndPort.setUserInfo("u");
    onlyUserAndPort.setPort(8);
    // User information and a port alone do not count as content for empty(), but a query does.
    EXPECT_TRUE(onlyUserAndPort.empty());
    EXPECT_FALSE(URI("?q").empty());
    onlyUserAndPort.clear();
    EXPECT_EQ(onlyUserAndPort.getPort(), 0);
}

TEST(URI, ConstructorsFromPartsAndComparison)
{
    URI ftp("ftp", "", "/x");
    EXPECT_EQ(ftp.getPort(), 21);
    EXPECT_EQ(ftp.toString(), "ftp:/x");
    EXPECT_EQ(URI("HTTP", "/a?b#c").toString(), "http:/a?b#c");
    // With three arguments the last is encoded text and is parsed for a query and fragment; with
    // four or five, path and fragment are given plain and encoded on output, while the query is
    // raw, so %41 stays.
    EXPECT_EQ(URI("http", "U@Host:8000", "/a%20b?q#f").toString(), "http://U@host:8000/a%20b?q#f");
    EXPECT_EQ(URI("http", "h", "/a b", "q=%41").toString(), "http://h/a%20b?q=%41");
    EXPECT_EQ(URI("http", "h", "/p", "", "frag ment").toString(), "http://h/p#frag%20ment");
    EXPECT_EQ(URI(URI("http://a/b/c"), "../d").toString(), "http://a/d");

    // Equality uses the effective port and the lowered host; the path is compared with its case.
    EXPECT_TRUE(URI("http://host") == URI("http://host:80"));
    EXPECT_TRUE(URI("http://host/a") == "http://HOST/a");
    EXPECT_TRUE(URI("http://host/a") != std::string("http://host/A"));
    EXPECT_TRUE(URI("http://host:81/a") != URI("http://host/a"));

    URI a("http://a/x"), b("ftp://b/y");
    a.swap(b);
    EXPECT_EQ(a.toString(), "ftp://b/y");
    EXPECT_EQ(b.toString(), "http://a/x");
}

// The reference resolution examples of RFC 3986 section 5.4, and further
// cases checked against Python's urllib.parse.urljoin. Where the two
// deliberately differ, the cases are listed apart below.
TEST(URI, Resolve)
{
    struct Case
    {
        const char* base;
        const char* reference;
        const char* expected;
    };
    const char* rfcBase = "http://a/b/c/d;p?q";
    // What follows the last slash of the base path is dropped before merging: "g" replaces "d;p"
    // under /b/c/. In "../../../g" two steps reach the root and the third has no effect, giving
    // /g. An empty reference, "?" and "#" keep the base's path and query, but a fragment of the
    // base is not carried over.
    const Case cases[] = {
        {rfcBase, "g", "http://a/b/c/g"},
        {rfcBase, "./g", "http://a/b/c/g"},
        {rfcBase, "g/", "http://a/b/c/g/"},
        {rfcBase, "/g", "http://a/g"},
        {rfcBase, "?y", "http://a/b/c/d;p?y"},
        {rfcBase, "g?y", "http://a/b/c/g?y"},
        {rfcBase, "#s", "http://a/b/c/d;p?q#s"},
        {rfcBase, "g#s", "http://a/b/c/g#s"},
        {rfcBase, ";x", "http://a/b/c/;x"},
        {rfcBase, "", "http://a/b/c/d;p?q"},
        {rfcBase, ".", "http://a/b/c/"},
        {rfcBase, "./", "http://a/b/c/"},
        {rfcBase, "..", "http://a/b/"},
        {rfcBase, "../g", "http://a/b/g"},
        {rfcBase, "../..", "http://a/"},
        {rfcBase, "../../../g", "http://a/g"},
        {rfcBase, "/./g", "http://a/g"},
        {rfcBase, "/../g", "http://a/g"},
        {rfcBase, "./g/.", "http://a/b/c/g/"},
        {rfcBase, "g/../h", "http://a/b/c/h"},
        {rfcBase, "g;x=1/../y", "http://a/b/c/y"},
        {rfcBase, "g?y/./x", "http://a/b/c/g?y/./x"},
        {rfcBase, "g#s/../x", "http://a/b/c/g#s/../x"},
        {rfcBase, "g:h", "g:h"},
        {rfcBase, "../../x/./y/", "http://a/x/y/"},
        {rfcBase, "a/b/../../..", "http://a/b/"},
        {rfcBase, "?", "http://a/b/c/d;p?q"},
        {rfcBase, "#", "http://a/b/c/d;p?q"},
        {rfcBase, "https://o", "https://o"},
        {"https://u@h:8443/a/b?q#f", "g", "https://u@h:8443/a/g"},
        {"https://u@h:8443/a/b?q#f", "", "https://u@h:8443/a/b?q"},
        {"https://u@h:8443/a/b?q#f", "?y", "https://u@h:8443/a/b?y"},
        {"https://u@h:8443/a/b?q#f", "#s", "https://u@h:8443/a/b?q#s"},
        {"https://u@h:8443/a/b?q#f", "../../../g", "https://u@h:8443/g"},
        {"https://u@h:8443/a/b?q#f", "a/b/../../..", "https://u@h:8443/"},
        {"http://h", "g", "http://h/g"},
        {"http://h", "..", "http://h/"},
        {"http://h", "g/../h", "http://h/h"},
        {"http://h", "", "http://h"},
        {"ftp://h/a/b/c", "g", "ftp://h/a/b/g"},
        {"ftp://h/a/b/c", "../..", "ftp://h/"},
        {"ftp://h/a/b/c", "a/b/../../..", "ftp://h/a/"},
        {"http://h/a/b/c/", "g", "http://h/a/b/c/g"},
        {"http://h/a/b/c/", "?y", "http://h/a/b/c/?y"},
        {"http://h/a/b/c/", "../../x/./y/", "http://h/a/x/y/"},
        {"http://h/a/b/c/", "a/b/../../..", "http://h/a/b/"},
        // Deviations from urljoin: a reference beginning "//" is a path; a
        // reference with a scheme has its dot segments removed and keeps
        // its scheme-only form; an empty path stays empty.
        {rfcBase, "//g", "http://a/g"},
        {rfcBase, "http:g", "http:g"},
        {rfcBase, "https://o/p/../q", "https://o/q"},
        {"http://h", "?y", "http://h?y"},
        {"http://h", "#s", "http://h#s"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.base << " + " << c.reference);
        URI uri(c.base);
        uri.resolve(c.reference);
        EXPECT_EQ(uri.toString(), c.expected);
        EXPECT_EQ(URI(URI(c.base), c.reference).toString(), c.expected);
    }

    // Below any authority, with a host or without one, the merged path is
    // absolute: the object holds what its text says.
    for (const char* authorityOnly : {"http://a", "t://W@", "t://:1"})
    {
        SCOPED_TRACE(authorityOnly);
        URI base(authorityOnly);
        base.resolve("g");
        EXPECT_EQ(base.getPath(), "/g");
        EXPECT_EQ(URI(base.toString()), base);
        EXPECT_EQ(URI(base.toString()).getPath(), base.getPath());
    }
    URI x("http://h/a/x");
    // /a/ and b/.. merge to /a/b/.., and removing the segment leaves the slash; an absolute
    // reference path comes out as normalize() would give it, /a.
    x.resolve("b/..");
    EXPECT_EQ(x.getPath(), "/a/");
    x.resolve("/a/b/..");
    EXPECT_EQ(x.getPath(), "/a");

    URI kept(rfcBase);
    // A scheme alone is refused, and the failed call leaves the object as it was, unlike a failed
    // assignment, which has already emptied it.
    EXPECT_THROW(kept.resolve("http:"), SyntaxException);
    EXPECT_EQ(kept.toString(), rfcBase);

    // A reference with a host but no scheme (built through the setters)
    // keeps the base's scheme and takes the reference's stored port.
    URI hostOnly;
    hostOnly.setHost("o");
    hostOnly.setPath("/p/../q");
    URI withPort("http://h:81/a");
    withPort.resolve(hostOnly);
    // The reference has no stored port, so 81 goes and the default of http, which is not written,
    // takes its place.
    EXPECT_EQ(withPort.toString(), "http://o/q");

    URI self("http://h/a/b");
    // The argument is the object being changed, so resolve must not overwrite parts that it has
    // yet to read.
    self.resolve(self);
    EXPECT_EQ(self.toString(), "http://h/a/b");
}

TEST(URI, NormalizeAndSegments)
{
    struct Case
    {
        const char* text;
        const char* path;
    };
    // Extra ".." steps are dropped in an absolute path but kept in a relative one, where they
    // still matter. "a/../b:c" becomes "./b:c", because a bare "b:c" would be read as scheme b.
    const Case cases[] = {
        {"http://h/a/b/..", "/a"},   {"http://h/a/./b/../c/", "/a/c/"},
        {"http://h/..", ""},         {"http://h/", "/"},
        {"../a/../../b", "../../b"}, {"a/../b:c", "./b:c"},
        {"http://h/../../a", "/a"},  {"./a/./b/.", "a/b"},
    };
    for (const Case& c : cases)
    {
        URI uri(c.text);
        uri.normalize();
        EXPECT_EQ(uri.getPath(), c.path) << c.text;
    }
    URI h("http://h/..");
    h.normalize();
    EXPECT_EQ(h.toString(), "http://h");

    // getPathSegments appends, so "x" stays in front, and the empty segments from doubled or
    // trailing slashes are skipped.
    std::vector<std::string> segments{"x"};
    URI::getPathSegments("/a//b/", segments);
    EXPECT_EQ(segments, (std::vector<std::string>{"x", "a", "b"}));
    segments.clear();
    // The member form splits the decoded path, so %2F separates c from d like a plain slash.
    URI("http://h/c%2Fd/e").getPathSegments(segments);
    EXPECT_EQ(segments, (std::vector<std::string>{"c", "d", "e"}));
}
