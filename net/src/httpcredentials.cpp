/*
 * Answers HTTP authentication challenges, from an origin server or a proxy, with Basic or Digest
 * credentials. A first response goes through authenticate() or proxyAuthenticate(), which pick the
 * scheme from its challenge fields; later requests go through the matching update method, which
 * picks it from the credentials the request already carries. Both sides share one implementation,
 * and a Target table supplies the header names and member functions that differ. The user name and
 * password live only in the digest member, which also serves Basic.
 */
#include "kivo/net/httpcredentials.h"

#include "kivo/ascii.h"
#include "kivo/net/httpbasiccredentials.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/stringfunctions.h"
#include "kivo/uri.h"

namespace Kivo
{
namespace Net
{

namespace
{

// The scheme name in any case, alone or followed by white space.
bool isScheme(const std::string& header, const std::string& scheme)
{
    // The length test comes first and keeps the later accesses within the header. With the scheme
    // Basic, both "Basic" and "Basic realm=x" match, but "Basically" does not, as the character at
    // index 5 is no white space.
    const std::size_t n = scheme.size();
    return header.size() >= n && icompare(header, 0, n, scheme) == 0 &&
           (header.size() == n || Ascii::isSpace(header[n]));
}

} // namespace

// What differs between origin and proxy authentication: the field a challenge arrives in, the
// field the answer goes into, and the members that write it. The shared code calls through these
// pointers, so a new difference belongs here and in both tables below.
struct HTTPCredentials::Target
{
    const std::string& challengeHeader;
    const std::string& credentialsHeader;
    void (HTTPBasicCredentials::*basic)(HTTPRequest&) const;
    void (HTTPDigestCredentials::*digest)(HTTPRequest&, const HTTPAuthenticationParams&);
    void (HTTPDigestCredentials::*updateDigest)(HTTPRequest&);
};

const HTTPCredentials::Target HTTPCredentials::ORIGIN = {
    HTTPAuthenticationParams::WWW_AUTHENTICATE, HTTPRequest::AUTHORIZATION,
    &HTTPBasicCredentials::authenticate, &HTTPDigestCredentials::authenticate,
    &HTTPDigestCredentials::updateAuthInfo};

const HTTPCredentials::Target HTTPCredentials::PROXY = {
    HTTPAuthenticationParams::PROXY_AUTHENTICATE, HTTPRequest::PROXY_AUTHORIZATION,
    &HTTPBasicCredentials::proxyAuthenticate, &HTTPDigestCredentials::proxyAuthenticate,
    &HTTPDigestCredentials::updateProxyAuthInfo};

HTTPCredentials::HTTPCredentials() = default;

HTTPCredentials::HTTPCredentials(const std::string& username, const std::string& password)
    : _digest(username, password)
{
}

HTTPCredentials::~HTTPCredentials() = default;

// Both parts are replaced: user info without a colon also clears an earlier password.
void HTTPCredentials::fromUserInfo(const std::string& userInfo)
{
    std::string username;
    std::string password;
    extractCredentials(userInfo, username, password);
    setUsername(username);
    setPassword(password);
}

// The locals stay empty when the URI has no user info, so credentials set earlier are cleared in
// that case too.
void HTTPCredentials::fromURI(const URI& uri)
{
    std::string username;
    std::string password;
    extractCredentials(uri, username, password);
    setUsername(username);
    setPassword(password);
}

void HTTPCredentials::setUsername(const std::string& username)
{
    _digest.setUsername(username);
}

const std::string& HTTPCredentials::getUsername() const
{
    return _digest.getUsername();
}

void HTTPCredentials::setPassword(const std::string& password)
{
    _digest.setPassword(password);
}

const std::string& HTTPCredentials::getPassword() const
{
    return _digest.getPassword();
}

void HTTPCredentials::authenticate(HTTPRequest& request, const HTTPResponse& response)
{
    authenticate(request, response, ORIGIN);
}

void HTTPCredentials::updateAuthInfo(HTTPRequest& request)
{
    updateAuthInfo(request, ORIGIN);
}

void HTTPCredentials::proxyAuthenticate(HTTPRequest& request, const HTTPResponse& response)
{
    authenticate(request, response, PROXY);
}

void HTTPCredentials::updateProxyAuthInfo(HTTPRequest& request)
{
    updateAuthInfo(request, PROXY);
}

// The response status is not consulted; only the challenge fields decide. The loop relies on
// fields of the same name standing next to each other, starting at the one find() returns. If no
// field begins with a supported scheme, the request is left unchanged.
void HTTPCredentials::authenticate(HTTPRequest& request, const HTTPResponse& response, const Target& target)
{
    // Every challenge field is looked at in order; the first in a scheme we
    // speak is answered.
    for (auto it = response.find(target.challengeHeader);
         it != response.end() && icompare(it->first, target.challengeHeader) == 0; ++it)
    {
        const std::string& challenge = it->second;
        // The order of the fields decides, not the strength of the scheme: Basic is answered if
        // its field comes before a Digest one.
        if (isBasicCredentials(challenge))
        {
            (HTTPBasicCredentials(getUsername(), getPassword()).*target.basic)(request);
            return;
        }
        if (isDigestCredentials(challenge))
        {
            // The scheme and one separator are cut off: for Digest that is 6 + 1 = 7 characters,
            // leaving realm="x" of Digest realm="x". A bare scheme name is shorter than that, and
            // substr(7) on its 6 characters would throw, so it yields empty parameters instead.
            const std::size_t skip = HTTPDigestCredentials::SCHEME.size() + 1;
            const HTTPAuthenticationParams params(challenge.size() > skip ? challenge.substr(skip)
                                                                          : std::string());
            (_digest.*target.digest)(request, params);
            return;
        }
    }
}

// No challenge is passed in, so the digest call has only the request and the state of _digest to
// work from; that is why the same object must serve both calls. Basic credentials are built anew
// from the current user name and password.
void HTTPCredentials::updateAuthInfo(HTTPRequest& request, const Target& target)
{
    const auto field = request.find(target.credentialsHeader);
    // A request that carries no credentials yet gets none here; authenticate() has to come first.
    if (field == request.end())
        return;
    if (isBasicCredentials(field->second))
        (HTTPBasicCredentials(getUsername(), getPassword()).*target.basic)(request);
    else if (isDigestCredentials(field->second))
        (_digest.*target.updateDigest)(request);
}

bool HTTPCredentials::isBasicCredentials(const std::string& header)
{
    return isScheme(header, HTTPBasicCredentials::SCHEME);
}

bool HTTPCredentials::isDigestCredentials(const std::string& header)
{
    return isScheme(header, HTTPDigestCredentials::SCHEME);
}

// The parameter isScheme hides the helper of that name above: it is one of the two single-argument
// tests and receives the whole field value. Only the field that find() returns is tested, and a
// missing field counts as no credentials.
bool HTTPCredentials::hasCredentials(const HTTPRequest& request, const std::string& header,
                                     bool (*isScheme)(const std::string&))
{
    const auto field = request.find(header);
    return field != request.end() && isScheme(field->second);
}

bool HTTPCredentials::hasBasicCredentials(const HTTPRequest& request)
{
    return hasCredentials(request, HTTPRequest::AUTHORIZATION, &isBasicCredentials);
}

bool HTTPCredentials::hasDigestCredentials(const HTTPRequest& request)
{
    return hasCredentials(request, HTTPRequest::AUTHORIZATION, &isDigestCredentials);
}

bool HTTPCredentials::hasProxyBasicCredentials(const HTTPRequest& request)
{
    return hasCredentials(request, HTTPRequest::PROXY_AUTHORIZATION, &isBasicCredentials);
}

bool HTTPCredentials::hasProxyDigestCredentials(const HTTPRequest& request)
{
    return hasCredentials(request, HTTPRequest::PROXY_AUTHORIZATION, &isDigestCredentials);
}

void HTTPCredentials::extractCredentials(const std::string& userInfo, std::string& username,
                                         std::string& password)
{
    // The split is at the first colon, so a password may contain colons: ann:a:b gives the user
    // ann and the password a:b.
    const std::string::size_type colon = userInfo.find(':');
    if (colon == std::string::npos)
    {
        username = userInfo;
        password.clear();
    }
    else
    {
        username.assign(userInfo, 0, colon);
        password.assign(userInfo, colon + 1, std::string::npos);
    }
}

// Unlike the overload for a string, this one leaves both outputs untouched when there is no user
// info, so callers should pass strings with a known content.
void HTTPCredentials::extractCredentials(const URI& uri, std::string& username, std::string& password)
{
    if (!uri.getUserInfo().empty())
        extractCredentials(uri.getUserInfo(), username, password);
}

} // namespace Net
} // namespace Kivo
