#ifndef KIVO_URISTREAMOPENER_H
#define KIVO_URISTREAMOPENER_H

#include "kivo/mutex.h"

#include <istream>
#include <map>
#include <memory>
#include <string>

namespace Kivo
{

class Path;
class URI;
class URIStreamFactory;

// Turns a URI, or a string that is either a URI or a file path, into an
// input stream through the factory registered for the URI's scheme. The
// opener owns its factories; "file" is registered from the start. Every
// operation holds the opener's mutex for its whole duration, the factory's
// work included, so opens through one opener are serialized.
//
// Redirections reported by a factory (URIRedirection) are followed up to
// MAX_REDIRECTS times, but never to a URI that names a local resource: a
// target without a host, or with the scheme "file", is refused. User
// information of a URI is left out of every exception text.
class URIStreamOpener
{
public:
    enum
    {
        MAX_REDIRECTS = 10
    };

    URIStreamOpener();
    ~URIStreamOpener();
    URIStreamOpener(const URIStreamOpener&) = delete;
    URIStreamOpener& operator=(const URIStreamOpener&) = delete;

    // A relative URI is opened as a "file" URI. Throws
    // UnknownURISchemeException for a scheme without factory. The caller
    // owns the stream.
    std::istream* open(const URI& uri) const;
    // A URI of a registered scheme is opened through its factory, and what
    // the factory throws passes on; any other string (no URI, or one of a
    // scheme without factory) is opened as a file path (syntax guessed).
    std::istream* open(const std::string& location) const;
    // location resolved against baseLocation: as URIs when the base is a
    // URI of a registered scheme, else as paths. The resolved URI is opened
    // by the factory of its own scheme (UnknownURISchemeException without
    // one); from a network base, one that is no network URI (a local file)
    // is refused with IOException.
    std::istream* open(const std::string& baseLocation, const std::string& location) const;

    // Takes ownership on success. Throws ExistsException when the scheme is
    // taken (the factory is then not taken over).
    void registerStreamFactory(const std::string& scheme, URIStreamFactory* pFactory);
    // Deletes the factory; NotFoundException when there is none.
    void unregisterStreamFactory(const std::string& scheme);
    bool isSchemeSupported(const std::string& scheme) const;

    // The process-wide opener, created on first use.
    static URIStreamOpener& defaultOpener();

private:
    // Whether the text parses as a URI whose scheme has a factory.
    bool parseRegistered(const std::string& location, URI& uri) const;
    std::istream* openURI(const std::string& scheme, const URI& uri) const;
    std::istream* openPath(const Path& path) const;

    using FactoryMap = std::map<std::string, std::unique_ptr<URIStreamFactory>>;

    FactoryMap _map;
    mutable FastMutex _mutex;
};

} // namespace Kivo

#endif
