/*
 * Holds the URI that a stream factory throws to move a request elsewhere; assignment copies before
 * it swaps, so a failed copy changes nothing.
 */
#include "kivo/uriredirection.h"

#include <utility>

namespace Kivo
{

URIRedirection::URIRedirection(const std::string& uri) : _uri(uri) {}

URIRedirection::URIRedirection(const URIRedirection& redir) = default;

URIRedirection& URIRedirection::operator=(const URIRedirection& redir)
{
    URIRedirection tmp(redir);
    swap(tmp);
    return *this;
}

URIRedirection::~URIRedirection() = default;

void URIRedirection::swap(URIRedirection& redir)
{
    std::swap(_uri, redir._uri);
}

} // namespace Kivo
