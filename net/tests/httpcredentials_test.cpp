/*
 * Checks how HTTP Basic and Digest credentials are written into requests, read back and verified,
 * without any network traffic. Most tests build a request in memory, pass it to a credentials
 * object, sometimes with a 401 response made by a shared helper, and compare the resulting header
 * with a fixed text or with a hash recomputed through the digest helpers. Client nonces differ
 * from run to run, so Digest tests read the nonce out of the answer before recomputing. Digest
 * objects hold state, a count for each server nonce, so the order of calls on one object decides
 * the expected nc.
 */
#include "kivo/net/httpbasiccredentials.h"
#include "kivo/net/httpcredentials.h"
#include "kivo/net/httpdigestcredentials.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/net/netexception.h"

#include "kivo/exception.h"
#include "kivo/md5engine.h"
#include "kivo/uri.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Kivo;
using namespace Kivo::Net;

namespace
{

// Needs both the exact length and the lower-case hex alphabet: "0A" fails for length 2 because of
// the capital, and "0a" fails for length 32.
bool isLowerHex(const std::string& text, std::size_t length)
{
    return text.size() == length && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The Digest answer that a request carries in its Authorization field.
HTTPAuthenticationParams answerOf(const HTTPRequest& request)
{
    return HTTPAuthenticationParams(request);
}

// Builds a 401 response with one header field per value. The status stays 401 even when a test
// passes the Proxy-Authenticate header name, so the proxy tests depend on the header name alone.
HTTPResponse challenge(const std::vector<std::string>& values,
                       const std::string& header = HTTPAuthenticationParams::WWW_AUTHENTICATE)
{
    HTTPResponse response(HTTPResponse::HTTP_UNAUTHORIZED);
    // Uses add() so that several challenges stay as separate fields in the given order, which the
    // tests on choosing a challenge rely on. An empty list yields a response with no challenge at
    // all.
    for (const auto& value : values)
        response.add(header, value);
    return response;
}

// The RFC 2617 example: user Mufasa asks for /dir/index.html.
const std::string RFC2617_NONCE = "dcd98b7102dd2f0e8b11d0f600bfb0c093";
const std::string RFC2617_OPAQUE = "5ccc069c403ebaf9f0171e9517f40e41";
// Must stay below the two constants it is built from: within one source file, namespace-scope
// objects are initialised in order of definition, and the strings would otherwise be used before
// they were constructed.
const std::string RFC2617_CHALLENGE = "Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", nonce=\"" +
                                      RFC2617_NONCE + "\", opaque=\"" + RFC2617_OPAQUE + "\"";

} // namespace

// Round trip: each pair is written to a request, compared with known Base64, then parsed from that
// same request.
TEST(HTTPBasicCredentials, WritesStandardBase64AndReadsItBack)
{
    struct Case
    {
        const char* username;
        const char* password;
        const char* base64;
    };
    // The edge cases are an empty password, which keeps its colon, and an entirely empty pair,
    // which encodes just ":". The last pair is 35 + 1 + 43 = 79 bytes, giving 108 Base64
    // characters that must form one unbroken line, since a line break inside would corrupt the
    // header value.
    const Case cases[] = {
        {"Aladdin", "open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
        {"user", "", "dXNlcjo="},
        {"", "", "Og=="},
        {"a-rather-long-user-name@example.com", "and a password long enough to pass 72 chars",
         "YS1yYXRoZXItbG9uZy11c2VyLW5hbWVAZXhhbXBsZS5jb206YW5kIGEgcGFzc3dvcmQgbG9uZyBlbm91Z2ggdG8gcGFzcyA3MiB"
         "jaGFycw=="},
    };
    for (const auto& c : cases)
    {
        HTTPRequest request;
        HTTPBasicCredentials(c.username, c.password).authenticate(request);
        EXPECT_EQ(request.get(HTTPRequest::AUTHORIZATION), std::string("Basic ") + c.base64);
        const HTTPBasicCredentials parsed(request);
        EXPECT_EQ(parsed.getUsername(), c.username);
        EXPECT_EQ(parsed.getPassword(), c.password);

        // The proxy variant must produce the same text under the other header name.
        HTTPBasicCredentials(c.username, c.password).proxyAuthenticate(request);
        EXPECT_EQ(request.get(HTTPRequest::PROXY_AUTHORIZATION), std::string("Basic ") + c.base64);
    }
}

// Only the first colon separates, so a password may contain colons but a username may not. Without
// a colon the whole text is the username and the password is empty.
TEST(HTTPBasicCredentials, SplitsAtTheFirstColon)
{
    const HTTPBasicCredentials noColon(std::string("QWxhZGRpbg==")); // "Aladdin"
    EXPECT_EQ(noColon.getUsername(), "Aladdin");
    EXPECT_EQ(noColon.getPassword(), "");
    const HTTPBasicCredentials twoColons(std::string("YTpiOmM=")); // "a:b:c"
    EXPECT_EQ(twoColons.getUsername(), "a");
    EXPECT_EQ(twoColons.getPassword(), "b:c");
}

TEST(HTTPBasicCredentials, RefusesOtherSchemesAndBadBase64)
{
    HTTPRequest request;
    // The braces matter: with parentheses the statement would declare a variable named request
    // instead of constructing credentials from the existing one. A request with no Authorization
    // field is refused with the same exception type as one using another scheme.
    EXPECT_THROW(HTTPBasicCredentials{request}, NotAuthenticatedException);
    request.setCredentials("Digest", "username=\"u\"");
    try
    {
        HTTPBasicCredentials credentials(request);
        FAIL();
    }
    catch (const NotAuthenticatedException& exc)
    {
        EXPECT_EQ(exc.message(), "Basic authentication expected");
    }
    // The scheme name is matched without regard to case, so this odd spelling must still parse.
    request.setCredentials("bAsIc", "dTpw");
    EXPECT_EQ(HTTPBasicCredentials(request).getPassword(), "p");

    // The error names nothing of what was sent.
    for (const char* bad : {"c2VjcmV0!", "c2VjcmV0O"})
    {
        try
        {
            // The first input ends in a character outside the Base64 alphabet. The second has nine
            // characters, leaving a lone one after two full groups of four, which cannot encode a
            // byte. Both must raise a format error and not yield partial credentials.
            HTTPBasicCredentials credentials{std::string(bad)};
            ADD_FAILURE() << bad;
        }
        catch (const DataFormatException& exc)
        {
            EXPECT_EQ(exc.message(), "");
        }
    }
}

TEST(HTTPCredentials, RecognisesSchemes)
{
    struct Case
    {
        const char* header;
        bool basic;
        bool digest;
    };
    // The scheme must be a whole word at the very start: a space, a tab or the end of the text may
    // follow it, but "Basicx" and "Digests" are different words, "Bas" is too short, and a leading
    // space is not skipped. Parameters are not looked at, so "Digest" alone counts.
    const Case cases[] = {
        {"Basic", true, false},
        {"basic dXNlcjo=", true, false},
        {"BASIC\tx", true, false},
        {"Basicx", false, false},
        {"Bas", false, false},
        {"", false, false},
        {"Digest", false, true},
        {"dIgEsT realm=\"r\"", false, true},
        {"Digest\tnonce=1", false, true},
        {"Digests", false, false},
        {" Basic x", false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(HTTPCredentials::isBasicCredentials(c.header), c.basic) << c.header;
        EXPECT_EQ(HTTPCredentials::isDigestCredentials(c.header), c.digest) << c.header;

        // Repeats the check through a request's headers. The proxy queries must stay false until
        // the proxy field is set, which shows that the two fields are looked up separately.
        HTTPRequest request;
        request.set(HTTPRequest::AUTHORIZATION, c.header);
        EXPECT_EQ(HTTPCredentials::hasBasicCredentials(request), c.basic) << c.header;
        EXPECT_EQ(HTTPCredentials::hasDigestCredentials(request), c.digest) << c.header;
        EXPECT_FALSE(HTTPCredentials::hasProxyBasicCredentials(request));
        EXPECT_FALSE(HTTPCredentials::hasProxyDigestCredentials(request));
        request.set(HTTPRequest::PROXY_AUTHORIZATION, c.header);
        EXPECT_EQ(HTTPCredentials::hasProxyBasicCredentials(request), c.basic) << c.header;
        EXPECT_EQ(HTTPCredentials::hasProxyDigestCredentials(request), c.digest) << c.header;
    }
}

// Pins the hash building blocks to published values, so that the later tests can use these helpers
// to compute what they expect.
TEST(HTTPDigestCredentials, DigestHelpersMatchRFC2617)
{
    MD5Engine engine;
    const std::string ha1 =
        HTTPDigestCredentials::digest(engine, "Mufasa", "testrealm@host.com", "Circle Of Life");
    EXPECT_EQ(ha1, "939e7578ed9e3c518a452acee763bce9");
    const std::string ha2 = HTTPDigestCredentials::digest(engine, "GET", "/dir/index.html");
    EXPECT_EQ(ha2, "39aff3a2bab6126f332b942af96d3366");
    // Leaves unfinished input in the engine on purpose. The next digest matches only if the helper
    // resets the engine before hashing; otherwise these bytes would be hashed in front of ha1.
    engine.update("left over");
    EXPECT_EQ(HTTPDigestCredentials::digest(engine, ha1, RFC2617_NONCE, "00000001", "0a4f113b", "auth", ha2),
              "6629fae49393a05397450978507c4ef1");

    // The counter is written as eight lower-case hex digits padded with zeros, so 10 becomes
    // "0000000a" and not "00000010". The last entry is the largest value of a 32-bit int.
    const std::pair<int, const char*> counters[] = {
        {0, "00000000"}, {1, "00000001"}, {10, "0000000a"}, {255, "000000ff"}, {0x7fffffff, "7fffffff"}};
    for (const auto& c : counters)
        EXPECT_EQ(HTTPDigestCredentials::formatNonceCounter(c.first), c.second);

    HTTPDigestCredentials credentials;
    // Counts are kept per nonce and start at 1: the second use of "a" gives 2, while "b" starts
    // again at 1.
    EXPECT_EQ(credentials.updateNonceCounter("a"), 1);
    EXPECT_EQ(credentials.updateNonceCounter("a"), 2);
    EXPECT_EQ(credentials.updateNonceCounter("b"), 1);
}

TEST(HTTPDigestCredentials, ClientNoncesAreDistinctAcrossThreads)
{
    // Each thread fills its own set, so the sets need no lock and createNonce() is the only code
    // the threads share. The vector has its full size before the threads start, which keeps the
    // captured references valid.
    std::vector<std::set<std::string>> perThread(4);
    std::vector<std::thread> threads;
    for (auto& nonces : perThread)
        threads.emplace_back(
            [&nonces]
            {
                for (int i = 0; i < 50; ++i)
                    nonces.insert(HTTPDigestCredentials::createNonce());
            });
    // Joining first is required: the sets may be read only once no thread can still insert into
    // them.
    for (auto& thread : threads)
        thread.join();
    std::set<std::string> all;
    for (const auto& nonces : perThread)
        all.insert(nonces.begin(), nonces.end());
    // 4 threads times 50 nonces is 200. A repeat within one thread or between two would be dropped
    // by a set and make the total smaller.
    EXPECT_EQ(all.size(), 200u);
    for (const auto& nonce : all)
        EXPECT_TRUE(isLowerHex(nonce, 32)) << nonce;
}

// Follows one client object through a first answer, nine updates and a second challenge, checking
// each answer with a fresh object that shares no counter or client nonce with it.
TEST(HTTPDigestCredentials, AnswersQopAuthAndCountsNonceUses)
{
    HTTPDigestCredentials credentials("Mufasa", "Circle Of Life");
    HTTPRequest request(HTTPRequest::HTTP_GET, "/dir/index.html");
    credentials.authenticate(request, challenge({RFC2617_CHALLENGE}));

    const std::string authorization = request.get(HTTPRequest::AUTHORIZATION);
    // Stops the test here on a wrong scheme, because everything below parses this header as a
    // Digest answer.
    ASSERT_EQ(authorization.compare(0, 7, "Digest "), 0) << authorization;
    const HTTPAuthenticationParams answer = answerOf(request);
    const std::string cnonce = answer.get("cnonce");
    EXPECT_TRUE(isLowerHex(cnonce, 32)) << cnonce;
    EXPECT_EQ(answer.get("nc"), "00000001");
    // The challenge offers "auth,auth-int"; the answer must name the single value it used.
    EXPECT_EQ(answer.get("qop"), "auth");
    EXPECT_EQ(answer.get("opaque"), RFC2617_OPAQUE);
    EXPECT_FALSE(answer.has("algorithm"));

    MD5Engine engine;
    const std::string ha1 =
        HTTPDigestCredentials::digest(engine, "Mufasa", "testrealm@host.com", "Circle Of Life");
    const std::string ha2 = HTTPDigestCredentials::digest(engine, "GET", "/dir/index.html");
    // With qop the hash covers six parts: ha1, nonce, count, client nonce, qop and ha2. The client
    // nonce comes from the answer because it cannot be known beforehand.
    const std::string response =
        HTTPDigestCredentials::digest(engine, ha1, RFC2617_NONCE, "00000001", cnonce, "auth", ha2);
    // Compares the entire header, so field order and quoting are fixed too: names run
    // alphabetically and nc is the one value without quotes.
    EXPECT_EQ(authorization, "Digest cnonce=\"" + cnonce + "\", nc=00000001, nonce=\"" + RFC2617_NONCE +
                                 "\", opaque=\"" + RFC2617_OPAQUE +
                                 "\", qop=\"auth\", realm=\"testrealm@host.com\", response=\"" + response +
                                 "\", uri=\"/dir/index.html\", username=\"Mufasa\"");
    EXPECT_TRUE(HTTPDigestCredentials("Mufasa", "Circle Of Life").verifyAuthInfo(request));

    // Further requests reuse nonce and client nonce with the next count and
    // their own method and URI.
    for (int count = 2; count <= 10; ++count)
    {
        // Odd counts use POST and even ones GET, and the URI changes each time, so an answer that
        // reused the earlier ha2 would fail verification.
        request.setMethod(count % 2 ? HTTPRequest::HTTP_POST : HTTPRequest::HTTP_GET);
        request.setURI("/page" + std::to_string(count));
        credentials.updateAuthInfo(request);
        const HTTPAuthenticationParams next = answerOf(request);
        EXPECT_EQ(next.get("nc"), HTTPDigestCredentials::formatNonceCounter(count));
        EXPECT_EQ(next.get("cnonce"), cnonce);
        EXPECT_EQ(next.get("uri"), request.getURI());
        EXPECT_TRUE(HTTPDigestCredentials("Mufasa", "Circle Of Life").verifyAuthInfo(request));
    }
    // The tenth use is where hex and decimal first differ.
    EXPECT_EQ(answerOf(request).get("nc"), "0000000a");

    // A new challenge starts a new client nonce.
    credentials.authenticate(request, challenge({RFC2617_CHALLENGE}));
    EXPECT_NE(answerOf(request).get("cnonce"), cnonce);
    // The server nonce is the same as before, so its count goes on from 10 to 11, "0000000b", even
    // though the client nonce is new.
    EXPECT_EQ(answerOf(request).get("nc"), "0000000b");
}

// Covers the older form of Digest, chosen when the challenge has no qop. It also shows that "md5"
// in lower case is accepted as the algorithm and is not repeated in the answer.
TEST(HTTPDigestCredentials, AnswersWithoutQop)
{
    HTTPDigestCredentials credentials("Mufasa", "");
    HTTPRequest request(HTTPRequest::HTTP_GET, "/x?y=1");
    credentials.authenticate(request, challenge({"Digest realm=\"r\", nonce=\"n\", algorithm=md5"}));

    MD5Engine engine;
    const std::string ha1 = HTTPDigestCredentials::digest(engine, "Mufasa", "r", "");
    // An empty password keeps its separator: MD5 of "Mufasa:r:".
    engine.update("Mufasa:r:");
    // Holds only if the helper leaves the engine empty after its own hash, since the update above
    // adds to whatever the engine contains.
    EXPECT_EQ(ha1, DigestEngine::digestToHex(engine.digest()));
    const std::string ha2 = HTTPDigestCredentials::digest(engine, "GET", "/x?y=1");
    // Without qop only ha1, nonce and ha2 are hashed, so the expected header below has no nc,
    // cnonce or qop.
    const std::string response = HTTPDigestCredentials::digest(engine, ha1, "n", ha2);
    EXPECT_EQ(request.get(HTTPRequest::AUTHORIZATION), "Digest nonce=\"n\", realm=\"r\", response=\"" +
                                                           response +
                                                           "\", uri=\"/x?y=1\", username=\"Mufasa\"");
    EXPECT_TRUE(credentials.verifyAuthInfo(request));
}

TEST(HTTPDigestCredentials, RefusesUnsupportedChallenges)
{
    struct Case
    {
        const char* challenge;
        const char* error;
    };
    // Covers three kinds of refusal: a qop list without "auth", an algorithm other than MD5, and a
    // challenge that lacks nonce or realm or is not Digest. The qop error quotes the list as
    // received, including its empty entry.
    const Case cases[] = {
        {"Digest realm=\"r\", nonce=\"n\", qop=\"auth-int\"",
         "Not implemented: Unsupported QoP requested: auth-int"},
        {"Digest realm=\"r\", nonce=\"n\", qop=\"auth-int, , xyz\"",
         "Not implemented: Unsupported QoP requested: auth-int, , xyz"},
        {"Digest realm=\"r\", nonce=\"n\", algorithm=MD5-sess",
         "Not implemented: Unsupported digest algorithm: MD5-sess"},
        {"Digest realm=\"r\", algorithm=MD5", "Invalid argument: Invalid HTTP authentication parameters"},
        {"Digest nonce=\"n\"", "Invalid argument: Invalid HTTP authentication parameters"},
        {"Basic realm=\"r\"", "Invalid argument: Invalid HTTP authentication parameters"},
    };
    for (const auto& c : cases)
    {
        HTTPDigestCredentials credentials("user", "secret");
        HTTPRequest request;
        try
        {
            credentials.authenticate(request, challenge({c.challenge}));
            ADD_FAILURE() << c.challenge;
        }
        catch (const Kivo::Exception& exc)
        {
            EXPECT_EQ(exc.displayText(), c.error);
        }
        // A refused challenge must leave the request untouched, so the header may be set only
        // after the checks have passed.
        EXPECT_FALSE(request.has(HTTPRequest::AUTHORIZATION));
    }
    HTTPRequest request;
    HTTPDigestCredentials credentials("user", "secret");
    credentials.authenticate(request,
                             challenge({"Digest realm=\"r\", nonce=\"n\", qop=\" AUTH-INT , Auth\""}));
    // List entries are trimmed and compared without regard to case, but the answer repeats the
    // challenge's own spelling. From " AUTH-INT , Auth" the first entry is passed over and "Auth"
    // is sent.
    EXPECT_EQ(answerOf(request).get("qop"), "Auth");
    EXPECT_EQ(answerOf(request).get("nc"), "00000001");
}

// The proxy calls must read and write only the proxy fields, while counting nonce uses just as the
// ordinary calls do.
TEST(HTTPDigestCredentials, ProxyAnswersGoToProxyAuthorization)
{
    HTTPDigestCredentials credentials("user", "secret");
    HTTPRequest request(HTTPRequest::HTTP_GET, "http://example.com/");
    credentials.proxyAuthenticate(request, challenge({"Digest realm=\"p\", nonce=\"n\", qop=auth"},
                                                     HTTPAuthenticationParams::PROXY_AUTHENTICATE));
    EXPECT_FALSE(request.has(HTTPRequest::AUTHORIZATION));
    std::string scheme;
    std::string info;
    request.getProxyCredentials(scheme, info);
    EXPECT_EQ(scheme, "Digest");
    EXPECT_EQ(HTTPAuthenticationParams(info).get("nc"), "00000001");
    credentials.updateProxyAuthInfo(request);
    request.getProxyCredentials(scheme, info);
    EXPECT_EQ(HTTPAuthenticationParams(info).get("nc"), "00000002");

    // The proxy challenge is read from Proxy-Authenticate, not from
    // WWW-Authenticate.
    try
    {
        // The helper's default header is WWW-Authenticate, so a proxy call finds no challenge here
        // although the response carries a usable one.
        credentials.proxyAuthenticate(request, challenge({"Digest realm=\"p\", nonce=\"n\""}));
        FAIL();
    }
    catch (const NotAuthenticatedException& exc)
    {
        EXPECT_EQ(exc.message(), "HTTP response has no authentication header");
    }
}

TEST(HTTPDigestCredentials, VerifiesTheRFCExamples)
{
    struct Case
    {
        const char* password;
        const char* authorization;
    };
    // The two passwords differ only in the capital of "Of", so each case carries its own. In the
    // second, nonce, cnonce and opaque contain "/", which the parameter parser must accept inside
    // quotes.
    const Case cases[] = {
        {"Circle Of Life",
         "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
         "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
         "uri=\"/dir/index.html\", qop=auth, nc=00000001, cnonce=\"0a4f113b\", "
         "response=\"6629fae49393a05397450978507c4ef1\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\""},
        {"Circle of Life", "Digest username=\"Mufasa\", realm=\"http-auth@example.org\", "
                           "uri=\"/dir/index.html\", algorithm=MD5, "
                           "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", nc=00000001, "
                           "cnonce=\"f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ\", qop=auth, "
                           "response=\"8ca523f5e9506fed4657c9700eebdbec\", "
                           "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\""},
    };
    for (const auto& c : cases)
    {
        HTTPRequest request(HTTPRequest::HTTP_GET, "/dir/index.html");
        request.set(HTTPRequest::AUTHORIZATION, c.authorization);
        EXPECT_TRUE(HTTPDigestCredentials("Mufasa", c.password).verifyAuthInfo(request));
        // From here each check changes one input: password, username, URI or method. Each is part
        // of a hash, so any one of them must turn the result to false.
        EXPECT_FALSE(HTTPDigestCredentials("Mufasa", "circle of life").verifyAuthInfo(request));
        EXPECT_FALSE(HTTPDigestCredentials("mufasa", c.password).verifyAuthInfo(request));
        request.setURI("/dir/other.html");
        EXPECT_FALSE(HTTPDigestCredentials("Mufasa", c.password).verifyAuthInfo(request));
        // Puts the URI back so that the next check fails because of the method alone.
        request.setURI("/dir/index.html");
        request.setMethod(HTTPRequest::HTTP_POST);
        EXPECT_FALSE(HTTPDigestCredentials("Mufasa", c.password).verifyAuthInfo(request));
    }
}

// Starts from a valid answer and spoils one field at a time. A wrong value gives false, whereas a
// missing field throws, so callers must handle both outcomes.
TEST(HTTPDigestCredentials, VerificationRejectsAlteredAnswers)
{
    const HTTPDigestCredentials server("Mufasa", "Circle Of Life");
    const HTTPRequest request(HTTPRequest::HTTP_GET, "/dir/index.html");
    // Has no uri field and still verifies, which shows that the URI in the hash is taken from the
    // request.
    HTTPAuthenticationParams answer;
    answer.set("username", "Mufasa");
    answer.setRealm("testrealm@host.com");
    answer.set("nonce", RFC2617_NONCE);
    answer.set("qop", "auth");
    answer.set("nc", "00000001");
    answer.set("cnonce", "0a4f113b");
    answer.set("response", "6629fae49393a05397450978507c4ef1");
    EXPECT_TRUE(server.verifyAuthParams(request, answer));

    struct Change
    {
        const char* name;
        const char* value;
    };
    // The response is compared exactly: a changed last digit, capital hex digits, 31 characters
    // instead of 32, or an empty value all fail. An unknown qop is also reported as false and not
    // as an exception.
    const Change changes[] = {
        {"response", "6629fae49393a05397450978507c4ef2"},
        {"response", "6629FAE49393a05397450978507c4ef1"},
        {"response", "6629fae49393a05397450978507c4ef"},
        {"response", ""},
        {"qop", "auth-int"},
        {"qop", "other"},
        {"nc", "00000002"},
        {"cnonce", "0a4f113c"},
        {"nonce", "dcd98b7102dd2f0e8b11d0f600bfb0c094"},
        {"realm", "testrealm@host.org"},
    };
    for (const auto& change : changes)
    {
        // Works on a copy, so changes do not pile up and each failure comes from one field.
        HTTPAuthenticationParams altered(answer);
        altered.set(change.name, change.value);
        EXPECT_FALSE(server.verifyAuthParams(request, altered)) << change.name << "=" << change.value;
    }
    // qop "AUTH" is "auth": the value goes into the hash as sent.
    HTTPAuthenticationParams upper(answer);
    upper.set("qop", "AUTH");
    EXPECT_FALSE(server.verifyAuthParams(request, upper));

    // nc and cnonce are required here because the answer carries a qop; the answer without qop
    // tested earlier verifies with neither.
    for (const char* required : {"nonce", "realm", "nc", "cnonce", "response"})
    {
        HTTPAuthenticationParams missing(answer);
        missing.erase(required);
        EXPECT_THROW(server.verifyAuthParams(request, missing), NotFoundException) << required;
    }
}

TEST(HTTPCredentials, AnswersTheFirstChallengeItSpeaks)
{
    struct Case
    {
        std::vector<std::string> challenges;
        const char* expectedScheme; // empty: request left unchanged
    };
    // The order of the header fields decides, not the strength of the scheme: Basic listed before
    // Digest is answered with Basic. Unknown schemes are skipped, and when none is left the
    // request stays as it was, without an exception.
    const Case cases[] = {
        {{"Digest realm=\"r\", nonce=\"n\"", "Basic realm=\"r\""}, "Digest"},
        {{"Basic realm=\"r\"", "Digest realm=\"r\", nonce=\"n\""}, "Basic"},
        {{"Bearer realm=\"r\"", "Negotiate", "basic realm=\"r\""}, "Basic"},
        {{"Bearer realm=\"r\""}, ""},
        {{}, ""},
    };
    for (const auto& c : cases)
    {
        HTTPCredentials credentials("user", "secret");
        HTTPRequest request;
        credentials.authenticate(request, challenge(c.challenges));
        std::string scheme;
        std::string info;
        // Tests whether the expected name is non-empty. If it is empty, scheme is never filled in
        // and so equals the expected "" below.
        if (*c.expectedScheme)
            request.getCredentials(scheme, info);
        else
            EXPECT_FALSE(request.has(HTTPRequest::AUTHORIZATION));
        EXPECT_EQ(scheme, c.expectedScheme);
        if (scheme == "Basic")
        {
            EXPECT_EQ(info, "dXNlcjpzZWNyZXQ=");
        }

        // Uses a fresh request so that an Authorization field left by the first half cannot hide a
        // proxy answer written to the wrong place.
        HTTPRequest proxied;
        credentials.proxyAuthenticate(proxied,
                                      challenge(c.challenges, HTTPAuthenticationParams::PROXY_AUTHENTICATE));
        EXPECT_FALSE(proxied.has(HTTPRequest::AUTHORIZATION));
        EXPECT_EQ(proxied.has(HTTPRequest::PROXY_AUTHORIZATION), *c.expectedScheme != 0);
    }

    // A bare "Digest" challenge is an empty parameter list.
    HTTPCredentials credentials("user", "secret");
    HTTPRequest request;
    // The lone word is recognised as Digest and therefore chosen, so parsing its missing
    // parameters throws; it is not skipped like an unknown scheme.
    EXPECT_THROW(credentials.authenticate(request, challenge({"Digest"})), SyntaxException);
}

// An update has no challenge to consult and takes the scheme from the header already in the
// request, so the steps below depend on what the previous one left there.
TEST(HTTPCredentials, UpdatesInTheSchemeAlreadyUsed)
{
    HTTPCredentials credentials("user", "secret");
    HTTPRequest request(HTTPRequest::HTTP_GET, "/a");
    // With no earlier header there is no scheme to follow, and nothing is added.
    credentials.updateAuthInfo(request);
    EXPECT_FALSE(request.has(HTTPRequest::AUTHORIZATION));

    // The old value after "Basic" need not be valid: it is replaced with a new encoding of the
    // username and password.
    request.set(HTTPRequest::AUTHORIZATION, "Basic stale");
    credentials.updateAuthInfo(request);
    EXPECT_EQ(request.get(HTTPRequest::AUTHORIZATION), "Basic dXNlcjpzZWNyZXQ=");

    credentials.authenticate(request, challenge({"Digest realm=\"r\", nonce=\"n\", qop=\"auth\""}));
    request.setURI("/b");
    credentials.updateAuthInfo(request);
    const HTTPAuthenticationParams answer = answerOf(request);
    // authenticate() used count 1 and replaced the Basic header with a Digest one, so this update
    // is the second use of the nonce.
    EXPECT_EQ(answer.get("nc"), "00000002");
    EXPECT_EQ(answer.get("uri"), "/b");
    EXPECT_TRUE(HTTPDigestCredentials("user", "secret").verifyAuthInfo(request));

    request.set(HTTPRequest::PROXY_AUTHORIZATION, "basic old");
    credentials.updateProxyAuthInfo(request);
    EXPECT_EQ(request.get(HTTPRequest::PROXY_AUTHORIZATION), "Basic dXNlcjpzZWNyZXQ=");
    // Updating the proxy field must neither rewrite the Digest answer in Authorization nor use up
    // another count.
    EXPECT_EQ(answerOf(request).get("nc"), "00000002");
}

TEST(HTTPCredentials, ExtractsUserInformation)
{
    struct Case
    {
        const char* userInfo;
        const char* username;
        const char* password;
    };
    const Case cases[] = {
        {"user:secret", "user", "secret"}, {"user", "user", ""},  {"user:", "user", ""},
        {":secret", "", "secret"},         {"a:b:c", "a", "b:c"}, {"", "", ""},
    };
    for (const auto& c : cases)
    {
        // Starting from "old" shows that both outputs are overwritten: "user" without a colon must
        // clear the password, not leave the earlier one.
        std::string username = "old";
        std::string password = "old";
        HTTPCredentials::extractCredentials(c.userInfo, username, password);
        EXPECT_EQ(username, c.username) << c.userInfo;
        EXPECT_EQ(password, c.password) << c.userInfo;

        HTTPCredentials credentials("x", "y");
        credentials.fromUserInfo(c.userInfo);
        EXPECT_EQ(credentials.getUsername(), c.username);
        EXPECT_EQ(credentials.getPassword(), c.password);
    }

    std::string username = "keep";
    std::string password = "keep";
    // A URI without user information leaves both outputs as they were, unlike an empty user info
    // string, which clears them.
    HTTPCredentials::extractCredentials(URI("http://example.com/"), username, password);
    EXPECT_EQ(username + password, "keepkeep");
    HTTPCredentials::extractCredentials(URI("http://me:pw@example.com/"), username, password);
    EXPECT_EQ(username, "me");
    EXPECT_EQ(password, "pw");

    HTTPCredentials credentials("x", "y");
    credentials.fromURI(URI("http://me@example.com/"));
    EXPECT_EQ(credentials.getUsername(), "me");
    EXPECT_EQ(credentials.getPassword(), "");
    // Here the outcome differs from extractCredentials(): loading a URI without user information
    // empties the stored username and password, so "me" does not survive.
    credentials.fromURI(URI("http://example.com/"));
    EXPECT_EQ(credentials.getUsername(), "");
    EXPECT_EQ(credentials.getPassword(), "");
}
