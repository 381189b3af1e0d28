#ifndef KIVO_NET_HTTPSESSIONINSTANTIATOR_H
#define KIVO_NET_HTTPSESSIONINSTANTIATOR_H

#include "kivo/types.h"

#include <string>

namespace Kivo
{
class URI;

namespace Net
{

class HTTPClientSession;

// Creates the client sessions of the session factory for "http" URIs. The
// factory hands it its proxy settings before each creation; the sessions
// created get them.
class HTTPSessionInstantiator
{
public:
    HTTPSessionInstantiator();
    virtual ~HTTPSessionInstantiator();

    HTTPSessionInstantiator(const HTTPSessionInstantiator&) = delete;
    HTTPSessionInstantiator& operator=(const HTTPSessionInstantiator&) = delete;

    // A new session for the URI's host and port, owned by the caller.
    virtual HTTPClientSession* createClientSession(const URI& uri);

    // Registers (unregisters) a new instantiator for "http" with the default
    // session factory.
    static void registerInstantiator();
    static void unregisterInstantiator();

protected:
    void setProxy(const std::string& host, UInt16 port);
    void setProxyCredentials(const std::string& username, const std::string& password);

    const std::string& proxyHost() const;
    UInt16 proxyPort() const;
    const std::string& proxyUsername() const;
    const std::string& proxyPassword() const;

private:
    std::string _proxyHost;
    UInt16 _proxyPort;
    std::string _proxyUsername;
    std::string _proxyPassword;

    friend class HTTPSessionFactory;
};

} // namespace Net
} // namespace Kivo

#endif
