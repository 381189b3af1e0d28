#ifndef KIVO_NET_HTTPAUTHENTICATIONPARAMS_H
#define KIVO_NET_HTTPAUTHENTICATIONPARAMS_H

#include "kivo/net/namevaluecollection.h"

#include <string>

namespace Kivo
{
namespace Net
{

class HTTPRequest;
class HTTPResponse;

// The comma-separated name=value list of an authentication challenge
// (WWW-Authenticate, Proxy-Authenticate) or answer (Authorization), held as
// a case-insensitive collection. Names are letters and digits; values are
// bare tokens or quoted strings with backslash escapes.
class HTTPAuthenticationParams : public NameValueCollection
{
public:
    static const std::string REALM;
    static const std::string WWW_AUTHENTICATE;
    static const std::string PROXY_AUTHENTICATE;

    HTTPAuthenticationParams();
    // Parses the text.
    explicit HTTPAuthenticationParams(const std::string& authInfo);
    // Parses the request's Digest Authorization field.
    explicit HTTPAuthenticationParams(const HTTPRequest& request);
    // Parses the response's WWW-Authenticate challenge.
    explicit HTTPAuthenticationParams(const HTTPResponse& response);
    ~HTTPAuthenticationParams() override;

    // Adds the pairs of the text to the present entries.
    void fromAuthInfo(const std::string& authInfo);
    // NotAuthenticatedException without an Authorization field,
    // InvalidArgumentException when its scheme is not Digest.
    void fromRequest(const HTTPRequest& request);
    // Parses the first WWW-Authenticate field after its "Basic " or
    // "Digest ". NotAuthenticatedException without the field,
    // InvalidArgumentException for any other scheme.
    void fromResponse(const HTTPResponse& response);
    // The same for the challenge field named header (Proxy-Authenticate).
    void fromResponse(const HTTPResponse& response, const std::string& header);

    // NotFoundException when there is no realm.
    const std::string& getRealm() const;
    void setRealm(const std::string& realm);

    // "name=value, name=value" in collection order. The values of the
    // parameters that the scheme defines as quoted strings are quoted, with
    // '"' and '\' escaped so that the text parses back to the same values;
    // the others are written bare.
    std::string toString() const;

    // Adds the pairs of the text from first to last. A malformed list
    // throws SyntaxException; the pairs before the fault stay.
    void parse(std::string::const_iterator first, std::string::const_iterator last);
};

} // namespace Net
} // namespace Kivo

#endif
