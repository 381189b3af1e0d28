/*
 * Checks how authentication parameter lists are read from text, written back as text, and taken
 * from HTTP responses and requests. Many of the tests are tables: a row's text goes into a fresh
 * params object, and a helper flattens the object into a vector of pairs, so one comparison covers
 * names, values and order. The collection hands its pairs out sorted by name, so expected lists
 * are in name order and not in the order of the input. Failures are pinned down to the message,
 * because callers tell a wrong scheme from a broken list by it.
 */
#include "kivo/net/httpauthenticationparams.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/net/netexception.h"

#include "kivo/exception.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace Kivo;
using namespace Kivo::Net;

namespace
{

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs pairsOf(const NameValueCollection& collection)
{
    Pairs pairs;
    for (const auto& entry : collection)
        pairs.emplace_back(entry.first, entry.second);
    return pairs;
}

struct ParseCase
{
    const char* text;
    Pairs expected;
};

} // namespace

TEST(HTTPAuthenticationParams, ParsesQuotedBareAndEscapedValues)
{
    const ParseCase cases[] = {
        {"realm=\"a b\"", {{"realm", "a b"}}},
        {"  realm=\"x\" ,  nonce=\"y\"  ", {{"nonce", "y"}, {"realm", "x"}}},
        {"opaque=\"say \\\"hi\\\" \\\\ \"", {{"opaque", "say \"hi\" \\ "}}},
        {"realm=\"r\", algorithm=MD5", {{"algorithm", "MD5"}, {"realm", "r"}}},
        {"nc=00000001,qop=auth", {{"nc", "00000001"}, {"qop", "auth"}}},
        {"algorithm=MD5-sess ", {{"algorithm", "MD5-sess"}}},
        {"realm=\"\"", {{"realm", ""}}},
        {"Realm=\"1\", realm=\"2\"", {{"Realm", "1"}, {"realm", "2"}}},
    };
    for (const auto& c : cases)
    {
        HTTPAuthenticationParams params(std::string(c.text));
        EXPECT_EQ(pairsOf(params), c.expected) << c.text;
    }
}

TEST(HTTPAuthenticationParams, MalformedListsThrowAndKeepEarlierPairs)
{
    // The list must hold at least one pair, and a comma demands another one after it. No blank may
    // stand on either side of "=", and a bare value may not be empty: realm= fails here, while
    // realm="" is accepted in the test above.
    const ParseCase cases[] = {
        {"", {}},
        {"   ", {}},
        {"realm=\"r\",", {{"realm", "r"}}},
        {"realm=\"unterminated", {}},
        {"realm=\"esc\\", {}},
        {"realm=\"r\" nonce=\"n\"", {{"realm", "r"}}},
        {"x-y=1", {}},
        {"realm =\"r\"", {}},
        {"realm=", {}},
        {"realm= r", {}},
        {"realm", {}},
        {"=r", {}},
        {"a=1, b=,", {{"a", "1"}}},
    };
    for (const auto& c : cases)
    {
        // The object is built empty and parsed into afterwards, since a constructor that throws
        // would leave nothing to look at. Pairs read before the error stay: "a=1, b=," throws at b
        // but keeps a=1.
        HTTPAuthenticationParams params;
        const std::string text(c.text);
        try
        {
            params.parse(text.begin(), text.end());
            // A non-fatal failure, so that the pairs are still compared and the rows behind this
            // one still run.
            ADD_FAILURE() << "no exception for: " << c.text;
        }
        catch (const SyntaxException& exc)
        {
            EXPECT_EQ(exc.message(), "Invalid authentication information");
        }
        EXPECT_EQ(pairsOf(params), c.expected) << c.text;
    }
}

TEST(HTTPAuthenticationParams, ToStringQuotesTheDefinedParametersOnly)
{
    // For these names the name decides about quotes, not the value: abc could stand bare but nonce
    // is quoted, while nc is not. Names match whatever their case, as Algorithm and Domain show
    // further down.
    HTTPAuthenticationParams params;
    params.set("nonce", "abc");
    params.set("nc", "00000001");
    EXPECT_EQ(params.toString(), "nc=00000001, nonce=\"abc\"");

    params.clear();
    params.set("Algorithm", "MD5");
    params.set("Domain", "/x /y");
    params.set("stale", "false");
    EXPECT_EQ(params.toString(), "Algorithm=MD5, Domain=\"/x /y\", stale=false");
    EXPECT_EQ(HTTPAuthenticationParams().toString(), "");
}

TEST(HTTPAuthenticationParams, QuotedValuesRoundTrip)
{
    // The realm holds a comma, an equals sign and quotes. Unless the quotes are escaped on
    // writing, the parser would end the value early and take b= for a parameter of its own.
    HTTPAuthenticationParams params;
    params.set("username", "we\"ird\\name");
    params.setRealm("a, b=\"c\"");
    const std::string text = params.toString();
    EXPECT_EQ(text, "realm=\"a, b=\\\"c\\\"\", username=\"we\\\"ird\\\\name\"");
    HTTPAuthenticationParams parsed(text);
    EXPECT_EQ(pairsOf(parsed), pairsOf(params));
}

// A value that is not a token is written quoted whatever its name, so that
// writing and reading give the same pairs.
TEST(HTTPAuthenticationParams, ValuesThatAreNoTokensAreQuoted)
{
    // The name x has no quoting rule of its own, so the value alone decides. The empty value needs
    // its quotes, because a bare x= would not parse again.
    const struct
    {
        const char* value;
        const char* written;
    } rows[] = {
        {"MD5", "x=MD5"},
        {"a b", "x=\"a b\""},
        {"a,b=c", "x=\"a,b=c\""},
        {"", "x=\"\""},
        {"say \"hi\"", "x=\"say \\\"hi\\\"\""},
        {"semi;colon", "x=\"semi;colon\""},
    };
    for (const auto& row : rows)
    {
        HTTPAuthenticationParams params;
        params.set("x", row.value);
        const std::string text = params.toString();
        EXPECT_EQ(text, row.written);
        HTTPAuthenticationParams parsed(text);
        EXPECT_EQ(pairsOf(parsed), pairsOf(params)) << text;
    }
}

TEST(HTTPAuthenticationParams, Realm)
{
    HTTPAuthenticationParams params;
    EXPECT_THROW(params.getRealm(), NotFoundException);
    // Setting the realm twice must replace the pair; the size of 1 below shows that no second one
    // was added.
    params.setRealm("first");
    params.setRealm("second");
    EXPECT_EQ(params.getRealm(), "second");
    EXPECT_EQ(params.size(), 1u);
}

TEST(HTTPAuthenticationParams, FromResponseTakesTheFirstChallenge)
{
    // Only the first header counts, even where a later one offers Digest. The scheme matches in
    // any case but must be followed by a space: a tab is refused as part of the scheme, and
    // "Digest " gets as far as the list parser, which rejects the empty list.
    struct Case
    {
        std::vector<const char*> challenges;
        Pairs expected;
        const char* error;
    };
    const Case cases[] = {
        {{"Digest realm=\"r\", nonce=\"n\""}, {{"nonce", "n"}, {"realm", "r"}}, ""},
        {{"basic realm=\"b\"", "Digest realm=\"d\""}, {{"realm", "b"}}, ""},
        {{"DIGEST  realm=\"d\""}, {{"realm", "d"}}, ""},
        {{}, {}, "No authentication information found: HTTP response has no authentication header"},
        {{"Bearer realm=\"x\""}, {}, "Invalid argument: Invalid authentication scheme: Bearer realm=\"x\""},
        {{"Digest"}, {}, "Invalid argument: Invalid authentication scheme: Digest"},
        {{"Digest\trealm=\"r\""}, {}, "Invalid argument: Invalid authentication scheme: Digest\trealm=\"r\""},
        {{"Digest "}, {}, "Syntax error: Invalid authentication information"},
    };
    for (const auto& c : cases)
    {
        HTTPResponse response(HTTPResponse::HTTP_UNAUTHORIZED);
        for (const char* challenge : c.challenges)
            response.add(HTTPAuthenticationParams::WWW_AUTHENTICATE, challenge);
        HTTPAuthenticationParams params;
        // Stays empty when nothing is thrown, so comparing it also proves that the good rows raise
        // no exception.
        std::string error;
        try
        {
            params.fromResponse(response);
        }
        catch (const Kivo::Exception& exc)
        {
            error = exc.displayText();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(pairsOf(params), c.expected);
    }
}

TEST(HTTPAuthenticationParams, FromRequestWantsDigest)
{
    HTTPRequest request;
    // The braces matter: with parentheses the statement would declare a new, empty object named
    // request, and nothing would throw.
    EXPECT_THROW(HTTPAuthenticationParams{request}, NotAuthenticatedException);

    // Basic is accepted from a response's challenge but not from a request, where the credentials
    // are no list of name and value pairs.
    request.setCredentials("Basic", "QWgmTVQrizupeAZnTFYvy4DjXS==");
    try
    {
        HTTPAuthenticationParams params(request);
        FAIL();
    }
    catch (const InvalidArgumentException& exc)
    {
        EXPECT_EQ(exc.displayText(),
                  "Invalid argument: Could not parse non-Digest authentication information: Basic");
    }

    request.setCredentials("digest", "username=\"u\", nc=00000002");
    // The parentheses around the expected pairs keep the preprocessor from splitting the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ(pairsOf(HTTPAuthenticationParams(request)), (Pairs{{"nc", "00000002"}, {"username", "u"}}));
}
