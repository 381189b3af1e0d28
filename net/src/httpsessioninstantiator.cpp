/*
 * Creates client sessions for "http" URIs and enters itself under that scheme in the default
 * session factory. The factory first sets the proxy values on the instantiator, then calls
 * createClientSession, which passes them on to the new session. There is no lock here; calls that
 * come through the factory are serialised by its mutex.
 */
#include "kivo/net/httpsessioninstantiator.h"

#include "kivo/bugcheck.h"
#include "kivo/net/httpclientsession.h"
#include "kivo/net/httpsessionfactory.h"
#include "kivo/uri.h"

namespace Kivo
{
namespace Net
{

HTTPSessionInstantiator::HTTPSessionInstantiator() : _proxyPort(0) {}

HTTPSessionInstantiator::~HTTPSessionInstantiator() = default;

// The session is allocated with new and returned as a raw pointer, so the caller has to delete it.
HTTPClientSession* HTTPSessionInstantiator::createClientSession(const URI& uri)
{
    KIVO_ASSERT(uri.getScheme() == "http");
    HTTPClientSession* pSession = new HTTPClientSession(uri.getHost(), uri.getPort());
    pSession->setProxy(_proxyHost, _proxyPort);
    pSession->setProxyCredentials(_proxyUsername, _proxyPassword);
    return pSession;
}

void HTTPSessionInstantiator::registerInstantiator()
{
    // Ownership passes to the factory. A repeated call only raises the count there, so each call
    // needs its own unregisterInstantiator.
    HTTPSessionFactory::defaultFactory().registerProtocol("http", new HTTPSessionInstantiator);
}

void HTTPSessionInstantiator::unregisterInstantiator()
{
    HTTPSessionFactory::defaultFactory().unregisterProtocol("http");
}

void HTTPSessionInstantiator::setProxy(const std::string& host, UInt16 port)
{
    _proxyHost = host;
    _proxyPort = port;
}

void HTTPSessionInstantiator::setProxyCredentials(const std::string& username, const std::string& password)
{
    _proxyUsername = username;
    _proxyPassword = password;
}

const std::string& HTTPSessionInstantiator::proxyHost() const
{
    return _proxyHost;
}

UInt16 HTTPSessionInstantiator::proxyPort() const
{
    return _proxyPort;
}

const std::string& HTTPSessionInstantiator::proxyUsername() const
{
    return _proxyUsername;
}

const std::string& HTTPSessionInstantiator::proxyPassword() const
{
    return _proxyPassword;
}

} // namespace Net
} // namespace Kivo
