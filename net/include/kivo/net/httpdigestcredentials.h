#ifndef KIVO_NET_HTTPDIGESTCREDENTIALS_H
#define KIVO_NET_HTTPDIGESTCREDENTIALS_H

#include "kivo/mutex.h"
#include "kivo/net/httpauthenticationparams.h"

#include <initializer_list>
#include <map>
#include <string>

namespace Kivo
{

class MD5Engine;

namespace Net
{

class HTTPRequest;
class HTTPResponse;

// Digest authentication (MD5, with no qop or qop "auth") for one user: the
// client side answers a challenge and further requests under the same
// nonce, counting each nonce's uses; the server side checks an answer
// against the user's password.
class HTTPDigestCredentials
{
public:
    static const std::string SCHEME;
    static const std::string DEFAULT_ALGORITHM;
    static const std::string DEFAULT_QOP;
    static const std::string ALGORITHM_PARAM;
    static const std::string CNONCE_PARAM;
    static const std::string NC_PARAM;
    static const std::string NONCE_PARAM;
    static const std::string OPAQUE_PARAM;
    static const std::string QOP_PARAM;
    static const std::string REALM_PARAM;
    static const std::string RESPONSE_PARAM;
    static const std::string URI_PARAM;
    static const std::string USERNAME_PARAM;
    static const std::string AUTH_QOP;

    HTTPDigestCredentials();
    HTTPDigestCredentials(const std::string& username, const std::string& password);
    ~HTTPDigestCredentials();

    void setUsername(const std::string& username);
    const std::string& getUsername() const;
    void setPassword(const std::string& password);
    const std::string& getPassword() const;

    // Answers the challenge: a new parameter set (new client nonce when the
    // server asks for qop "auth") written into Authorization.
    void authenticate(HTTPRequest& request, const HTTPAuthenticationParams& challenge);
    // Answers the response's WWW-Authenticate challenge.
    void authenticate(HTTPRequest& request, const HTTPResponse& response);
    // The same into Proxy-Authorization, for a Proxy-Authenticate challenge.
    void proxyAuthenticate(HTTPRequest& request, const HTTPAuthenticationParams& challenge);
    void proxyAuthenticate(HTTPRequest& request, const HTTPResponse& response);

    // Answers a further request under the last challenge: same nonce and
    // client nonce, next nonce count, this request's method and URI.
    void updateAuthInfo(HTTPRequest& request);
    void updateProxyAuthInfo(HTTPRequest& request);

    // Server side: whether the request's Digest answer was made with this
    // user's password for the request's method and URI. The nonce's
    // freshness is the caller's to check. NotFoundException when a required
    // parameter is missing.
    bool verifyAuthInfo(const HTTPRequest& request) const;
    bool verifyAuthParams(const HTTPRequest& request, const HTTPAuthenticationParams& params) const;

    // A client nonce: 32 lower-case hexadecimal digits that mix bytes of the
    // cryptographic random source with a process-wide counter and the time,
    // so that a server cannot predict it. SystemException when the random
    // source fails.
    static std::string createNonce();

    // Lower-case hexadecimal MD5 of the parts joined by ':'; the engine is
    // reset first.
    static std::string digest(MD5Engine& engine, const std::string& a, const std::string& b);
    static std::string digest(MD5Engine& engine, const std::string& a, const std::string& b,
                              const std::string& c);
    static std::string digest(MD5Engine& engine, const std::string& a, const std::string& b,
                              const std::string& c, const std::string& d, const std::string& e,
                              const std::string& f);

    // Exactly eight lower-case hexadecimal digits.
    static std::string formatNonceCounter(int counter);

    // The nonce's use count after this use; the first use gives 1.
    int updateNonceCounter(const std::string& nonce);

private:
    using SetCredentials = void (HTTPRequest::*)(const std::string&, const std::string&);

    void answer(HTTPRequest& request, const HTTPAuthenticationParams& challenge, SetCredentials setter);
    void reanswer(HTTPRequest& request, SetCredentials setter);
    void createAuthParams(const HTTPRequest& request, const HTTPAuthenticationParams& challenge);
    void updateAuthParams(const HTTPRequest& request);
    // HA1 of RFC 2617: MD5 of user name, realm and password.
    std::string userDigest(MD5Engine& engine, const std::string& realm) const;
    static std::string digestOf(MD5Engine& engine, std::initializer_list<const std::string*> parts);

    std::string _username;
    std::string _password;
    HTTPAuthenticationParams _requestAuthParams;
    std::map<std::string, int> _nc;

    static int _nonceCounter;
    static FastMutex _nonceMutex;
};

} // namespace Net
} // namespace Kivo

#endif
