#ifndef KIVO_NET_HTTPBASICCREDENTIALS_H
#define KIVO_NET_HTTPBASICCREDENTIALS_H

#include <string>

namespace Kivo
{
namespace Net
{

class HTTPRequest;

// User name and password of the Basic authentication scheme: writes them
// into a request's Authorization (or Proxy-Authorization) field as Base64
// of "user:password", and reads them back from such a field.
class HTTPBasicCredentials
{
public:
    static const std::string SCHEME;

    HTTPBasicCredentials();
    HTTPBasicCredentials(const std::string& username, const std::string& password);
    // From the Base64 text that follows "Basic".
    explicit HTTPBasicCredentials(const std::string& authInfo);
    // From the request's Authorization field: NotAuthenticatedException when
    // it is absent or its scheme is not Basic.
    explicit HTTPBasicCredentials(const HTTPRequest& request);
    ~HTTPBasicCredentials();

    void setUsername(const std::string& username);
    const std::string& getUsername() const;
    void setPassword(const std::string& password);
    const std::string& getPassword() const;

    // Sets Authorization to "Basic " and the Base64 text, without line breaks.
    void authenticate(HTTPRequest& request) const;
    // The same into Proxy-Authorization.
    void proxyAuthenticate(HTTPRequest& request) const;

protected:
    // Decodes the Base64 text; what precedes the first ':' is appended to the
    // user name, what follows it to the password. Malformed Base64 throws
    // DataFormatException.
    void parseAuthInfo(const std::string& authInfo);

private:
    std::string encodedAuthInfo() const;

    std::string _username;
    std::string _password;
};

} // namespace Net
} // namespace Kivo

#endif
