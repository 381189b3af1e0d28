/*
 * Builds the authority and path of a URI, and splits a path back into the three parts that
 * createURIPath joined.
 */
#include "kivo/drovik/uriutility.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/numberformatter.h"
#include "kivo/stringtokenizer.h"

namespace Kivo
{
namespace Drovik
{

std::string URIUtility::createURIAuthority(const std::string& host, unsigned short port)
{
    std::string authority;
    // A host with a colon, such as an IPv6 address, is bracketed to keep its colons apart from the
    // port's: "::1" and 80 give "[::1]:80".
    if (host.find(':') != std::string::npos)
        authority.append("[").append(host).append("]");
    else
        authority.append(host);
    authority.append(":");
    NumberFormatter::append(authority, static_cast<int>(port));
    return authority;
}

std::string URIUtility::createURIPath(const std::string& oid, const std::string& tid,
                                      const std::string& protocol)
{
    KIVO_ASSERT(!oid.empty());
    KIVO_ASSERT(!tid.empty());
    KIVO_ASSERT(!protocol.empty());
    return "/" + protocol + "/" + tid + "/" + oid;
}

void URIUtility::parseURIPath(const std::string& uriPath, std::string& oid, std::string& tid,
                              std::string& protocol)
{
    StringTokenizer tokens(uriPath, "/", 0);
    unsigned count = tokens.count();
    // Checked before any assignment, so a malformed path leaves the caller's strings unchanged.
    if (count < 3)
        throw SyntaxException("malformed Drovik URI path", uriPath);
    // Indexing from the end ignores any earlier tokens: "/tcp/T/O" gives oid "O", tid "T" and
    // protocol "tcp".
    oid = tokens[count - 1];
    tid = tokens[count - 2];
    protocol = tokens[count - 3];
}

} // namespace Drovik
} // namespace Kivo
