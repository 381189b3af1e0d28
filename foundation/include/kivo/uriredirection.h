#ifndef KIVO_URIREDIRECTION_H
#define KIVO_URIREDIRECTION_H

#include "kivo/foundation.h"

#include <string>

namespace Kivo
{

// Thrown by a URIStreamFactory to say the resource is to be opened from
// another URI. A plain value, outside the exception family, so that only
// the opener's redirect loop catches it.
class URIRedirection
{
public:
    explicit URIRedirection(const std::string& uri);
    URIRedirection(const URIRedirection& redir);
    URIRedirection& operator=(const URIRedirection& redir);
    ~URIRedirection();
    void swap(URIRedirection& redir);

    const std::string& uri() const { return _uri; }

private:
    URIRedirection() = delete;

    std::string _uri;
};

} // namespace Kivo

#endif
