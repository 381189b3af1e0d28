/*
 * Holds a user name and password and converts them to and from the Base64 text of HTTP Basic
 * authentication. Both the server and the proxy header are filled from encodedAuthInfo(), and
 * parseAuthInfo() reverses it.
 */
#include "kivo/net/httpbasiccredentials.h"

#include "kivo/base64decoder.h"
#include "kivo/base64encoder.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/netexception.h"
#include "kivo/stringfunctions.h"

#include <sstream>

namespace Kivo
{
namespace Net
{

const std::string HTTPBasicCredentials::SCHEME = "Basic";

HTTPBasicCredentials::HTTPBasicCredentials() = default;

HTTPBasicCredentials::HTTPBasicCredentials(const std::string& username, const std::string& password)
    : _username(username), _password(password)
{
}

HTTPBasicCredentials::HTTPBasicCredentials(const std::string& authInfo)
{
    parseAuthInfo(authInfo);
}

HTTPBasicCredentials::HTTPBasicCredentials(const HTTPRequest& request)
{
    std::string scheme;
    std::string authInfo;
    request.getCredentials(scheme, authInfo);
    if (icompare(scheme, SCHEME) != 0)
        throw NotAuthenticatedException("Basic authentication expected");
    parseAuthInfo(authInfo);
}

HTTPBasicCredentials::~HTTPBasicCredentials() = default;

void HTTPBasicCredentials::setUsername(const std::string& username)
{
    _username = username;
}

const std::string& HTTPBasicCredentials::getUsername() const
{
    return _username;
}

void HTTPBasicCredentials::setPassword(const std::string& password)
{
    _password = password;
}

const std::string& HTTPBasicCredentials::getPassword() const
{
    return _password;
}

void HTTPBasicCredentials::authenticate(HTTPRequest& request) const
{
    request.setCredentials(SCHEME, encodedAuthInfo());
}

void HTTPBasicCredentials::proxyAuthenticate(HTTPRequest& request) const
{
    request.setProxyCredentials(SCHEME, encodedAuthInfo());
}

std::string HTTPBasicCredentials::encodedAuthInfo() const
{
    std::ostringstream ostr;
    Base64Encoder encoder(ostr);
    // A length of 0 turns off line breaks, which a header value must not contain.
    encoder.rdbuf()->setLineLength(0);
    // The first colon separates the two when read back, so a user name containing one would be
    // split differently.
    encoder << _username << ":" << _password;
    // Closing writes the last incomplete group with its padding, so it must come before str().
    encoder.close();
    return ostr.str();
}

void HTTPBasicCredentials::parseAuthInfo(const std::string& authInfo)
{
    std::istringstream istr(authInfo);
    Base64Decoder decoder(istr);
    // With badbit in the mask the stream passes the decoder's own
    // DataFormatException on instead of ending the text early; its message
    // holds nothing of the credentials.
    decoder.exceptions(std::ios::badbit);
    // Characters go to the user name until the first colon, then to the password: "user:a:b" gives
    // "user" and "a:b". Without a colon the password stays empty. Since text is appended, both
    // members must start empty, as they do in the constructors.
    std::string* pTarget = &_username;
    for (int ch = decoder.get(); ch != std::char_traits<char>::eof(); ch = decoder.get())
    {
        if (ch == ':' && pTarget == &_username)
            pTarget = &_password;
        else
            *pTarget += static_cast<char>(ch);
    }
}

} // namespace Net
} // namespace Kivo
