#ifndef KIVO_NET_HTTPSESSIONFACTORY_H
#define KIVO_NET_HTTPSESSIONFACTORY_H

#include "kivo/mutex.h"
#include "kivo/types.h"

#include <map>
#include <string>

namespace Kivo
{
class URI;

namespace Net
{

class HTTPClientSession;
class HTTPSessionInstantiator;

// Creates client sessions for absolute URIs through the instantiator
// registered for the URI's scheme, and gives each new session the
// factory's proxy settings. Registrations are counted: a scheme registered
// n times stays until it has been unregistered n times, served by the
// first instantiator. Every operation holds the factory's mutex.
class HTTPSessionFactory
{
public:
    // No proxy (host empty, port 0).
    HTTPSessionFactory();
    HTTPSessionFactory(const std::string& proxyHost, UInt16 proxyPort);
    // Deletes the instantiators.
    ~HTTPSessionFactory();

    HTTPSessionFactory(const HTTPSessionFactory&) = delete;
    HTTPSessionFactory& operator=(const HTTPSessionFactory&) = delete;

    // Takes ownership; a second registration of a scheme deletes the given
    // instantiator and counts.
    void registerProtocol(const std::string& protocol, HTTPSessionInstantiator* pSessionInstantiator);
    // NotFoundException when the scheme is not registered.
    void unregisterProtocol(const std::string& protocol);
    bool supportsProtocol(const std::string& protocol);

    // A new session owned by the caller; UnknownURISchemeException for a
    // relative URI or a scheme without instantiator.
    HTTPClientSession* createClientSession(const URI& uri);

    void setProxy(const std::string& proxyHost, UInt16 proxyPort);
    void setProxyCredentials(const std::string& username, const std::string& password);
    std::string proxyHost() const;
    UInt16 proxyPort() const;

    // The process-wide factory, created on first use.
    static HTTPSessionFactory& defaultFactory();

private:
    struct InstantiatorInfo
    {
        HTTPSessionInstantiator* pInstantiator;
        int count;
    };
    using Instantiators = std::map<std::string, InstantiatorInfo>;

    Instantiators _instantiators;
    std::string _proxyHost;
    UInt16 _proxyPort;
    std::string _proxyUsername;
    std::string _proxyPassword;
    mutable FastMutex _mutex;
};

} // namespace Net
} // namespace Kivo

#endif
