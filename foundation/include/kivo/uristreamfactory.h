#ifndef KIVO_URISTREAMFACTORY_H
#define KIVO_URISTREAMFACTORY_H

#include "kivo/foundation.h"

#include <istream>

namespace Kivo
{

class URI;

// Opens streams for the URIs of one scheme. Registered with a
// URIStreamOpener, which owns it from then on.
class URIStreamFactory
{
public:
    URIStreamFactory() = default;
    URIStreamFactory(const URIStreamFactory&) = delete;
    URIStreamFactory& operator=(const URIStreamFactory&) = delete;

    // A new stream for the resource; the caller owns it. A factory that
    // learns the resource has moved throws URIRedirection instead.
    virtual std::istream* open(const URI& uri) = 0;
    virtual ~URIStreamFactory();
};

} // namespace Kivo

#endif
