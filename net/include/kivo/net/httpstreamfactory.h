#ifndef KIVO_NET_HTTPSTREAMFACTORY_H
#define KIVO_NET_HTTPSTREAMFACTORY_H

#include "kivo/types.h"
#include "kivo/uristreamfactory.h"

#include <istream>
#include <string>

namespace Kivo
{
class URI;

namespace Net
{

// Opens http URIs for the URI stream opener with a GET request and returns
// a stream over the body of a 200 response; the stream owns the client
// session and closes the connection when destroyed, and a body that the
// connection breaks or cuts short throws from the read that finds out.
// Redirections (301, 302, 303, 307) to http or https are handed back to the
// opener as URIRedirection; a 305 response is not followed (RFC 9110
// section 15.4.6), and a 401 challenge is answered once with the
// credentials of the URI's user information (Basic or Digest, as
// challenged).
//
// Credentials stay with their host: a redirection carries the URI's user
// information only back to the same scheme, host and port, and the
// factory's own proxy credentials never go to another proxy. A redirection
// to any other scheme (ftp, file, ...) or to a URI without a host is
// refused. User information never appears in exception texts.
class HTTPStreamFactory : public URIStreamFactory
{
public:
    enum
    {
        HTTP_PORT = 80,
        // The most of a 401 response's body read and dropped before the
        // answering request; a longer body is cut off with the connection.
        MAX_DISCARDED_BODY = 65536
    };

    // No proxy.
    HTTPStreamFactory();
    HTTPStreamFactory(const std::string& proxyHost, UInt16 proxyPort = HTTP_PORT);
    HTTPStreamFactory(const std::string& proxyHost, UInt16 proxyPort, const std::string& proxyUsername,
                      const std::string& proxyPassword);
    ~HTTPStreamFactory() override;

    // HTTPException with the reason phrase for any status but 200 and those
    // followed; NotFoundException for a redirection without Location;
    // UnsupportedRedirectException for a redirection to another scheme than
    // http or https.
    std::istream* open(const URI& uri) override;

    // Registers a new factory for "http" with the default URI stream opener;
    // ExistsException when one is registered already.
    static void registerFactory();

private:
    std::string _proxyHost;
    UInt16 _proxyPort;
    std::string _proxyUsername;
    std::string _proxyPassword;
};

} // namespace Net
} // namespace Kivo

#endif
