/*
 * Keeps a table from URI scheme to instantiator, with a registration count for each scheme, and
 * creates a client session by asking the instantiator registered for the URI's scheme. A scheme
 * has to be registered before a session for it can be created. The proxy settings are stored here
 * and copied into the instantiator just before each session is made, so a change reaches later
 * sessions but not earlier ones. One mutex guards both the table and the settings.
 */
#include "kivo/net/httpsessionfactory.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/net/httpclientsession.h"
#include "kivo/net/httpsessioninstantiator.h"
#include "kivo/singletonholder.h"
#include "kivo/uri.h"

namespace Kivo
{
namespace Net
{

HTTPSessionFactory::HTTPSessionFactory() : _proxyPort(0) {}

HTTPSessionFactory::HTTPSessionFactory(const std::string& proxyHost, UInt16 proxyPort)
    : _proxyHost(proxyHost), _proxyPort(proxyPort)
{
}

HTTPSessionFactory::~HTTPSessionFactory()
{
    // Deletes the instantiators still registered, whatever their count. No lock is taken, so no
    // other thread may still be using the factory.
    for (auto& entry : _instantiators)
        delete entry.second.pInstantiator;
}

void HTTPSessionFactory::registerProtocol(const std::string& protocol,
                                          HTTPSessionInstantiator* pSessionInstantiator)
{
    KIVO_ASSERT(pSessionInstantiator);

    FastMutex::ScopedLock lock(_mutex);
    // The factory owns the instantiator from here on. For a scheme already present, insert changes
    // nothing: the count goes up and the new object is deleted, so a caller must not use its
    // pointer afterwards. After two registrations of "http", the first unregisterProtocol lowers
    // the count to 1 and the second removes the entry.
    auto result = _instantiators.insert({protocol, InstantiatorInfo{pSessionInstantiator, 1}});
    if (!result.second)
    {
        ++result.first->second.count;
        delete pSessionInstantiator;
    }
}

void HTTPSessionFactory::unregisterProtocol(const std::string& protocol)
{
    FastMutex::ScopedLock lock(_mutex);
    Instantiators::iterator it = _instantiators.find(protocol);
    if (it == _instantiators.end())
        throw NotFoundException("No HTTPSessionInstantiator registered for", protocol);
    if (--it->second.count == 0)
    {
        delete it->second.pInstantiator;
        _instantiators.erase(it);
    }
}

bool HTTPSessionFactory::supportsProtocol(const std::string& protocol)
{
    FastMutex::ScopedLock lock(_mutex);
    return _instantiators.find(protocol) != _instantiators.end();
}

HTTPClientSession* HTTPSessionFactory::createClientSession(const URI& uri)
{
    FastMutex::ScopedLock lock(_mutex);
    if (uri.isRelative())
        throw UnknownURISchemeException("Relative URIs are not supported by HTTPSessionFactory.");
    Instantiators::iterator it = _instantiators.find(uri.getScheme());
    if (it == _instantiators.end())
        throw UnknownURISchemeException(uri.getScheme());
    HTTPSessionInstantiator& instantiator = *it->second.pInstantiator;
    // The instantiator is shared by all calls for its scheme, so setting the proxy and creating
    // the session must happen under the same lock.
    instantiator.setProxy(_proxyHost, _proxyPort);
    instantiator.setProxyCredentials(_proxyUsername, _proxyPassword);
    return instantiator.createClientSession(uri);
}

void HTTPSessionFactory::setProxy(const std::string& proxyHost, UInt16 proxyPort)
{
    FastMutex::ScopedLock lock(_mutex);
    _proxyHost = proxyHost;
    _proxyPort = proxyPort;
}

void HTTPSessionFactory::setProxyCredentials(const std::string& username, const std::string& password)
{
    FastMutex::ScopedLock lock(_mutex);
    _proxyUsername = username;
    _proxyPassword = password;
}

std::string HTTPSessionFactory::proxyHost() const
{
    FastMutex::ScopedLock lock(_mutex);
    // Returned by value, so that the copy is made while the lock is held.
    return _proxyHost;
}

UInt16 HTTPSessionFactory::proxyPort() const
{
    FastMutex::ScopedLock lock(_mutex);
    return _proxyPort;
}

HTTPSessionFactory& HTTPSessionFactory::defaultFactory()
{
    static SingletonHolder<HTTPSessionFactory> holder;
    return *holder.get();
}

} // namespace Net
} // namespace Kivo
