/*
 * Answers a server's or proxy's Digest challenge for a client and checks a client's answer for a
 * server, with MD5 and either no qop or "auth". The authenticate methods go through answer, which
 * rebuilds _requestAuthParams from the challenge; the update methods go through reanswer, which
 * keeps those parameters and recomputes the response for another request. A challenge must
 * therefore be answered before an update is called. Nonce creation shares a counter under a mutex,
 * while _requestAuthParams and _nc are changed without a lock.
 */
#include "kivo/net/httpdigestcredentials.h"

#include "kivo/exception.h"
#include "kivo/md5engine.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/numberformatter.h"
#include "kivo/randomstream.h"
#include "kivo/scopedlock.h"
#include "kivo/stringfunctions.h"
#include "kivo/stringtokenizer.h"
#include "kivo/timestamp.h"

namespace Kivo
{
namespace Net
{

namespace
{

// Fixed little-endian bytes of an integer, so that the nonce input does not
// depend on the host's byte order.
template <typename T> void updateLittleEndian(MD5Engine& engine, T value)
{
    unsigned char bytes[sizeof(T)];
    // Shifting, unlike copying the memory, puts the low byte first on every host: a UInt32 of 258
    // gives 2, 1, 0, 0.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<unsigned char>(static_cast<UInt64>(value) >> (8 * i));
    engine.update(bytes, sizeof(T));
}

// Compares in time that depends on the length only, so that a peer timing
// the answer to a guessed response learns nothing about how many of its
// leading characters were right.
bool equalsInConstantTime(const std::string& expected, const std::string& actual)
{
    if (expected.size() != actual.size())
        return false;
    // Equal characters XOR to 0 and OR never clears a bit, so one mismatch, such as 'a' against
    // 'b' (3), keeps the result non-zero while the loop still runs to its end.
    unsigned difference = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i]) ^ static_cast<unsigned char>(actual[i]);
    return difference == 0;
}

} // namespace

const std::string HTTPDigestCredentials::SCHEME = "Digest";
const std::string HTTPDigestCredentials::DEFAULT_ALGORITHM = "MD5";
const std::string HTTPDigestCredentials::DEFAULT_QOP;
const std::string HTTPDigestCredentials::ALGORITHM_PARAM = "algorithm";
const std::string HTTPDigestCredentials::CNONCE_PARAM = "cnonce";
const std::string HTTPDigestCredentials::NC_PARAM = "nc";
const std::string HTTPDigestCredentials::NONCE_PARAM = "nonce";
const std::string HTTPDigestCredentials::OPAQUE_PARAM = "opaque";
const std::string HTTPDigestCredentials::QOP_PARAM = "qop";
const std::string HTTPDigestCredentials::REALM_PARAM = "realm";
const std::string HTTPDigestCredentials::RESPONSE_PARAM = "response";
const std::string HTTPDigestCredentials::URI_PARAM = "uri";
const std::string HTTPDigestCredentials::USERNAME_PARAM = "username";
const std::string HTTPDigestCredentials::AUTH_QOP = "auth";

int HTTPDigestCredentials::_nonceCounter = 0;
FastMutex HTTPDigestCredentials::_nonceMutex;

HTTPDigestCredentials::HTTPDigestCredentials() = default;

HTTPDigestCredentials::HTTPDigestCredentials(const std::string& username, const std::string& password)
    : _username(username), _password(password)
{
}

HTTPDigestCredentials::~HTTPDigestCredentials() = default;

void HTTPDigestCredentials::setUsername(const std::string& username)
{
    _username = username;
}

const std::string& HTTPDigestCredentials::getUsername() const
{
    return _username;
}

void HTTPDigestCredentials::setPassword(const std::string& password)
{
    _password = password;
}

const std::string& HTTPDigestCredentials::getPassword() const
{
    return _password;
}

void HTTPDigestCredentials::authenticate(HTTPRequest& request, const HTTPAuthenticationParams& challenge)
{
    answer(request, challenge, &HTTPRequest::setCredentials);
}

void HTTPDigestCredentials::authenticate(HTTPRequest& request, const HTTPResponse& response)
{
    authenticate(request, HTTPAuthenticationParams(response));
}

void HTTPDigestCredentials::proxyAuthenticate(HTTPRequest& request, const HTTPAuthenticationParams& challenge)
{
    answer(request, challenge, &HTTPRequest::setProxyCredentials);
}

void HTTPDigestCredentials::proxyAuthenticate(HTTPRequest& request, const HTTPResponse& response)
{
    // A proxy's challenge has a header field of its own, so it is read by that name instead of
    // through the constructor that authenticate uses.
    HTTPAuthenticationParams challenge;
    challenge.fromResponse(response, HTTPAuthenticationParams::PROXY_AUTHENTICATE);
    proxyAuthenticate(request, challenge);
}

// For a further request under the challenge answered last: nonce and cnonce stay, and with qop
// "auth" the nc goes up. Call it once per request, after its method and URI are set, since both
// are hashed.
void HTTPDigestCredentials::updateAuthInfo(HTTPRequest& request)
{
    reanswer(request, &HTTPRequest::setCredentials);
}

void HTTPDigestCredentials::updateProxyAuthInfo(HTTPRequest& request)
{
    reanswer(request, &HTTPRequest::setProxyCredentials);
}

void HTTPDigestCredentials::answer(HTTPRequest& request, const HTTPAuthenticationParams& challenge,
                                   SetCredentials setter)
{
    createAuthParams(request, challenge);
    (request.*setter)(SCHEME, _requestAuthParams.toString());
}

void HTTPDigestCredentials::reanswer(HTTPRequest& request, SetCredentials setter)
{
    updateAuthParams(request);
    (request.*setter)(SCHEME, _requestAuthParams.toString());
}

bool HTTPDigestCredentials::verifyAuthInfo(const HTTPRequest& request) const
{
    return verifyAuthParams(request, HTTPAuthenticationParams(request));
}

// Recomputes the response from this object's username and password and the request's own method
// and URI. The username and uri parameters are not consulted: an answer made for another user or
// URI hashes differently and fails. Nonce, nc and cnonce enter as the client sent them.
bool HTTPDigestCredentials::verifyAuthParams(const HTTPRequest& request,
                                             const HTTPAuthenticationParams& params) const
{
    const std::string& nonce = params.get(NONCE_PARAM);
    const std::string& realm = params.getRealm();
    const std::string& qop = params.get(QOP_PARAM, DEFAULT_QOP);
    MD5Engine engine;
    const std::string ha1 = userDigest(engine, realm);
    const std::string ha2 = digest(engine, request.getMethod(), request.getURI());
    std::string expected;
    // Without a qop the hashed text is ha1:nonce:ha2, with "auth" it is
    // ha1:nonce:nc:cnonce:qop:ha2. The qop keeps the client's spelling, which must match what the
    // client hashed. Another value, such as "auth-int", fails the check without an exception.
    if (qop.empty())
        expected = digest(engine, ha1, nonce, ha2);
    else if (icompare(qop, AUTH_QOP) == 0)
        expected = digest(engine, ha1, nonce, params.get(NC_PARAM), params.get(CNONCE_PARAM), qop, ha2);
    else
        return false;
    return equalsInConstantTime(expected, params.get(RESPONSE_PARAM));
}

std::string HTTPDigestCredentials::createNonce()
{
    // The counter and the time keep nonces of one process distinct; the
    // random bytes make them unpredictable.
    enum
    {
        RANDOM_BYTES = 16
    };
    char random[RANDOM_BYTES];
    RandomInputStream randomStream;
    randomStream.read(random, RANDOM_BYTES);
    // The array is not initialised, so after a short read its tail would hold no random bytes; no
    // nonce is made then.
    if (randomStream.gcount() != RANDOM_BYTES)
        throw SystemException("cannot read from the random source");

    MD5Engine engine;
    {
        // Reading and raising the counter under one lock keeps two threads from hashing the same
        // value. The random bytes are read before it, so the lock is not held over that input.
        FastMutex::ScopedLock lock(_nonceMutex);
        updateLittleEndian(engine, static_cast<UInt32>(_nonceCounter));
        updateLittleEndian(engine, Timestamp().epochMicroseconds());
        ++_nonceCounter;
    }
    engine.update(random, RANDOM_BYTES);
    return DigestEngine::digestToHex(engine.digest());
}

std::string HTTPDigestCredentials::digest(MD5Engine& engine, const std::string& a, const std::string& b)
{
    return digestOf(engine, {&a, &b});
}

std::string HTTPDigestCredentials::digest(MD5Engine& engine, const std::string& a, const std::string& b,
                                          const std::string& c)
{
    return digestOf(engine, {&a, &b, &c});
}

std::string HTTPDigestCredentials::digest(MD5Engine& engine, const std::string& a, const std::string& b,
                                          const std::string& c, const std::string& d, const std::string& e,
                                          const std::string& f)
{
    return digestOf(engine, {&a, &b, &c, &d, &e, &f});
}

// Hashes the parts joined by colons; an empty middle part still leaves its colons, as in a::c. The
// list holds pointers because a list of strings would copy each one. The reset lets callers use
// one engine for ha1, ha2 and the response in turn.
std::string HTTPDigestCredentials::digestOf(MD5Engine& engine,
                                            std::initializer_list<const std::string*> parts)
{
    engine.reset();
    bool first = true;
    for (const std::string* part : parts)
    {
        if (!first)
            engine.update(":", 1);
        engine.update(*part);
        first = false;
    }
    return DigestEngine::digestToHex(engine.digest());
}

std::string HTTPDigestCredentials::formatNonceCounter(int counter)
{
    return toLower(NumberFormatter::formatHex(counter, 8));
}

int HTTPDigestCredentials::updateNonceCounter(const std::string& nonce)
{
    // A nonce not yet in the map starts at 0, so its first use gives 1. Counts outlive a new
    // challenge: a server that repeats a nonce gets the next count, not 1 again.
    return ++_nc[nonce];
}

std::string HTTPDigestCredentials::userDigest(MD5Engine& engine, const std::string& realm) const
{
    return digest(engine, _username, realm, _password);
}

void HTTPDigestCredentials::createAuthParams(const HTTPRequest& request,
                                             const HTTPAuthenticationParams& challenge)
{
    if (!challenge.has(NONCE_PARAM) || !challenge.has(REALM_PARAM))
        throw InvalidArgumentException("Invalid HTTP authentication parameters");
    const std::string& algorithm = challenge.get(ALGORITHM_PARAM, DEFAULT_ALGORITHM);
    if (icompare(algorithm, DEFAULT_ALGORITHM) != 0)
        throw NotImplementedException("Unsupported digest algorithm", algorithm);
    const std::string& nonce = challenge.get(NONCE_PARAM);
    const std::string& qop = challenge.get(QOP_PARAM, DEFAULT_QOP);
    const std::string& realm = challenge.getRealm();

    // The checks above come first, so a challenge without nonce or realm, or with another
    // algorithm, leaves the parameters of the last answer in place.
    _requestAuthParams.clear();
    // The username is copied only here, while userDigest reads _username each time; after
    // setUsername, answer a challenge again before calling an update.
    _requestAuthParams.set(USERNAME_PARAM, _username);
    _requestAuthParams.set(NONCE_PARAM, nonce);
    _requestAuthParams.setRealm(realm);
    if (challenge.has(OPAQUE_PARAM))
        _requestAuthParams.set(OPAQUE_PARAM, challenge.get(OPAQUE_PARAM));

    if (qop.empty())
    {
        updateAuthParams(request);
        return;
    }
    // The challenge may offer a list: "auth-int, auth" gives two trimmed tokens, of which the
    // second is taken.
    const StringTokenizer tokens(qop, ",", StringTokenizer::TRIM);
    for (const std::string& token : tokens)
    {
        if (icompare(token, AUTH_QOP) == 0)
        {
            // The cnonce and qop must be set before updateAuthParams, which reads both back for
            // the digest. The cnonce is made once per challenge and reused by reanswer.
            _requestAuthParams.set(CNONCE_PARAM, createNonce());
            _requestAuthParams.set(QOP_PARAM, token);
            updateAuthParams(request);
            return;
        }
    }
    throw NotImplementedException("Unsupported QoP requested", qop);
}

void HTTPDigestCredentials::updateAuthParams(const HTTPRequest& request)
{
    // Copies, since the set calls below change the collection these values come from.
    const std::string qop = _requestAuthParams.get(QOP_PARAM, DEFAULT_QOP);
    const std::string realm = _requestAuthParams.getRealm();
    const std::string nonce = _requestAuthParams.get(NONCE_PARAM);

    _requestAuthParams.set(URI_PARAM, request.getURI());

    MD5Engine engine;
    const std::string ha1 = userDigest(engine, realm);
    const std::string ha2 = digest(engine, request.getMethod(), request.getURI());
    if (qop.empty())
    {
        _requestAuthParams.set(RESPONSE_PARAM, digest(engine, ha1, nonce, ha2));
    }
    else if (icompare(qop, AUTH_QOP) == 0)
    {
        const std::string cnonce = _requestAuthParams.get(CNONCE_PARAM);
        // Each call uses up one count, so the first answer under a nonce carries 00000001 and the
        // next 00000002. The same text goes into the nc parameter and the digest, because a server
        // recomputes the response from the parameter.
        const std::string nc = formatNonceCounter(updateNonceCounter(nonce));
        _requestAuthParams.set(NC_PARAM, nc);
        _requestAuthParams.set(RESPONSE_PARAM, digest(engine, ha1, nonce, nc, cnonce, qop, ha2));
    }
}

} // namespace Net
} // namespace Kivo
