#ifndef KIVO_DROVIK_URIUTILITY_H
#define KIVO_DROVIK_URIUTILITY_H

#include <string>

namespace Kivo
{
namespace Drovik
{

// Builds and splits object URIs of the form
// scheme://host:port/protocol/typeId/objectId. Ids are not escaped, so an
// id holding "/" cannot be split back.
class URIUtility
{
public:
    URIUtility() = delete;

    // host:port, with an IPv6 host in brackets.
    static std::string createURIAuthority(const std::string& host, unsigned short port);
    // "/" protocol "/" tid "/" oid; no argument may be empty.
    static std::string createURIPath(const std::string& oid, const std::string& tid,
                                     const std::string& protocol);
    // Takes the last three "/"-separated pieces of uriPath (a path or a
    // whole URI) as protocol, type id and object id; SyntaxException when
    // there are fewer than three.
    static void parseURIPath(const std::string& uriPath, std::string& oid, std::string& tid,
                             std::string& protocol);
};

} // namespace Drovik
} // namespace Kivo

#endif
