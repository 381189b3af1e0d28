#ifndef KIVO_NET_HTTPCREDENTIALS_H
#define KIVO_NET_HTTPCREDENTIALS_H

#include "kivo/net/httpdigestcredentials.h"

#include <string>

namespace Kivo
{

class URI;

namespace Net
{

class HTTPRequest;
class HTTPResponse;

// What an HTTP client holds to log in: a user name and password that answer
// a server's (or proxy's) challenge with Basic or Digest, whichever the
// challenge asks for, and keep answering further requests the same way.
class HTTPCredentials
{
public:
    HTTPCredentials();
    HTTPCredentials(const std::string& username, const std::string& password);
    ~HTTPCredentials();

    // User name and password from "user:password" user information.
    void fromUserInfo(const std::string& userInfo);
    // The same from the URI's user information; a URI without any leaves
    // both empty.
    void fromURI(const URI& uri);

    void setUsername(const std::string& username);
    const std::string& getUsername() const;
    void setPassword(const std::string& password);
    const std::string& getPassword() const;

    // Answers the first Basic or Digest challenge among the response's
    // WWW-Authenticate fields into Authorization; without one the request
    // stays unchanged.
    void authenticate(HTTPRequest& request, const HTTPResponse& response);
    // Renews the request's Authorization field in the scheme it already has.
    void updateAuthInfo(HTTPRequest& request);
    // The same two for Proxy-Authenticate and Proxy-Authorization.
    void proxyAuthenticate(HTTPRequest& request, const HTTPResponse& response);
    void updateProxyAuthInfo(HTTPRequest& request);

    // Whether a header value is in the Basic (Digest) scheme: the scheme
    // name in any case, alone or followed by white space.
    static bool isBasicCredentials(const std::string& header);
    static bool isDigestCredentials(const std::string& header);

    // Whether the request's first Authorization (Proxy-Authorization) field
    // is in the scheme.
    static bool hasBasicCredentials(const HTTPRequest& request);
    static bool hasDigestCredentials(const HTTPRequest& request);
    static bool hasProxyBasicCredentials(const HTTPRequest& request);
    static bool hasProxyDigestCredentials(const HTTPRequest& request);

    // Splits at the first ':'; without one the password is empty.
    static void extractCredentials(const std::string& userInfo, std::string& username, std::string& password);
    // Only when the URI has user information; otherwise leaves both alone.
    static void extractCredentials(const URI& uri, std::string& username, std::string& password);

private:
    // Which request field and which operations of the two credential
    // classes serve the origin server or the proxy.
    struct Target;
    static const Target ORIGIN;
    static const Target PROXY;

    void authenticate(HTTPRequest& request, const HTTPResponse& response, const Target& target);
    void updateAuthInfo(HTTPRequest& request, const Target& target);
    static bool hasCredentials(const HTTPRequest& request, const std::string& header,
                               bool (*isScheme)(const std::string&));

    HTTPDigestCredentials _digest;
};

} // namespace Net
} // namespace Kivo

#endif
