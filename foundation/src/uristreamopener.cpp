#include "kivo/uristreamopener.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/filestreamfactory.h"
#include "kivo/path.h"
#include "kivo/singletonholder.h"
#include "kivo/uri.h"
#include "kivo/uriredirection.h"

namespace Kivo
{

namespace
{

// The text of a URI for an exception: user information (which may hold a
// password) is left out.
std::string displayText(const URI& uri)
{
    if (uri.getUserInfo().empty())
        return uri.toString();
    URI shown(uri);
    shown.setUserInfo(std::string());
    return shown.toString();
}

// A redirection may only lead to another network resource. Following one to
// a local file would let a remote server make the program read the local
// file system.
bool isNetworkURI(const URI& uri)
{
    return !uri.getScheme().empty() && uri.getScheme() != "file" && !uri.getHost().empty();
}

} // namespace

URIStreamOpener::URIStreamOpener()
{
    registerStreamFactory("file", new FileStreamFactory);
}

URIStreamOpener::~URIStreamOpener() = default;

std::istream* URIStreamOpener::open(const URI& uri) const
{
    FastMutex::ScopedLock lock(_mutex);

    std::string scheme = uri.isRelative() ? std::string("file") : uri.getScheme();
    return openURI(scheme, uri);
}

std::istream* URIStreamOpener::open(const std::string& location) const
{
    FastMutex::ScopedLock lock(_mutex);

    // Only a string that is no URI of a registered scheme is a path; what
    // the factory of such a URI throws (a missing document, say) is the
    // answer, not a reason to look for a file of that name.
    URI uri;
    if (parseRegistered(location, uri))
        return openURI(uri.getScheme(), uri);
    Path path(location, Path::PATH_GUESS);
    return openPath(path);
}

std::istream* URIStreamOpener::open(const std::string& baseLocation, const std::string& location) const
{
    FastMutex::ScopedLock lock(_mutex);

    URI uri;
    if (parseRegistered(baseLocation, uri))
    {
        const URI base(uri);
        bool resolved = true;
        try
        {
            uri.resolve(location);
        }
        catch (Exception&)
        {
            // No URI reference: taken as paths below.
            resolved = false;
        }
        if (resolved)
        {
            // A location of its own scheme is opened by that scheme's
            // factory. A network document may name only other network
            // resources, as a redirection may, never a local file.
            if (isNetworkURI(base) && !isNetworkURI(uri))
                throw IOException("Reference to a non-network URI refused",
                                  displayText(uri) + "; relative to " + displayText(base));
            return openURI(uri.getScheme(), uri);
        }
    }
    Path base(baseLocation, Path::PATH_GUESS);
    Path relative(location, Path::PATH_GUESS);
    base.resolve(relative);
    return openPath(base);
}

void URIStreamOpener::registerStreamFactory(const std::string& scheme, URIStreamFactory* pFactory)
{
    KIVO_ASSERT_NOT_NULL(pFactory);

    FastMutex::ScopedLock lock(_mutex);
    if (_map.find(scheme) != _map.end())
        throw ExistsException("An URIStreamFactory for the given scheme has already been registered", scheme);
    _map[scheme].reset(pFactory);
}

void URIStreamOpener::unregisterStreamFactory(const std::string& scheme)
{
    FastMutex::ScopedLock lock(_mutex);

    FactoryMap::iterator it = _map.find(scheme);
    if (it == _map.end())
        throw NotFoundException("No URIStreamFactory has been registered for the given scheme", scheme);
    _map.erase(it);
}

bool URIStreamOpener::isSchemeSupported(const std::string& scheme) const
{
    FastMutex::ScopedLock lock(_mutex);

    return _map.find(scheme) != _map.end();
}

URIStreamOpener& URIStreamOpener::defaultOpener()
{
    static SingletonHolder<URIStreamOpener> holder;
    return *holder.get();
}

bool URIStreamOpener::parseRegistered(const std::string& location, URI& uri) const
{
    try
    {
        uri = URI(location);
    }
    catch (Exception&)
    {
        return false;
    }
    return _map.find(uri.getScheme()) != _map.end();
}

std::istream* URIStreamOpener::openURI(const std::string& scheme, const URI& uri) const
{
    std::string currentScheme(scheme);
    URI currentURI(uri);
    int redirects = 0;

    while (redirects < MAX_REDIRECTS)
    {
        FactoryMap::const_iterator it = _map.find(currentScheme);
        if (it == _map.end())
        {
            if (redirects == 0)
                throw UnknownURISchemeException(displayText(currentURI));
            throw UnknownURISchemeException(displayText(currentURI) + "; redirected from " +
                                            displayText(uri));
        }
        try
        {
            return it->second->open(currentURI);
        }
        catch (URIRedirection& redir)
        {
            // A relative target is taken relative to the URI that moved.
            URI target(currentURI, redir.uri());
            if (!isNetworkURI(target))
                throw IOException("Redirect to a non-network URI refused",
                                  displayText(target) + "; redirected from " + displayText(uri));
            currentURI = target;
            currentScheme = target.getScheme();
            ++redirects;
        }
    }
    throw IOException("Too many redirects while opening URI", displayText(uri));
}

std::istream* URIStreamOpener::openPath(const Path& path) const
{
    FileStreamFactory factory;
    return factory.open(path);
}

} // namespace Kivo
