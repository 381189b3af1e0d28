#ifndef KIVO_URI_H
#define KIVO_URI_H

#include "kivo/foundation.h"

#include <string>
#include <vector>

namespace Kivo
{

// A Uniform Resource Identifier split into scheme, user info, host, port,
// path, query and fragment. Parses URIs and relative references leniently
// (IPv6 literal hosts in brackets included), gives access to each part,
// composes the text again with percent-encoding, compares URIs, resolves
// references against a base URI and removes dot segments.
//
// Path and fragment are held decoded and encoded when text is composed; the
// query is held and written in its encoded form; user info and host are
// never encoded or decoded by composition. Scheme and parsed hosts are
// lower-cased. A port of 0 means "none stored": getPort() then gives the
// scheme's well-known port.
class URI
{
public:
    // Reserved sets of the parts: the extra characters escaped when a path
    // is written, when a query is set from unencoded text, and when a
    // fragment is written.
    static const std::string PATH_RESERVED;
    static const std::string QUERY_RESERVED;
    static const std::string FRAGMENT_RESERVED;
    // Characters that encode() always escapes: % < > { } | \ " ^ `
    static const std::string UNSAFE_CHARACTERS;

    URI();
    // Throw SyntaxException when uri does not parse.
    explicit URI(const std::string& uri);
    explicit URI(const char* uri);
    // The port becomes the scheme's well-known port.
    URI(const std::string& scheme, const std::string& pathEtc);
    URI(const std::string& scheme, const std::string& authority, const std::string& pathEtc);
    // path is decoded text, query encoded text; both stored as they are.
    URI(const std::string& scheme, const std::string& authority, const std::string& path,
        const std::string& query);
    URI(const std::string& scheme, const std::string& authority, const std::string& path,
        const std::string& query, const std::string& fragment);
    URI(const URI& uri);
    // baseURI with relativeURI resolved against it.
    URI(const URI& baseURI, const std::string& relativeURI);
    ~URI();

    URI& operator=(const URI& uri);
    // Clears, then parses; on failure the parts parsed before it remain.
    URI& operator=(const std::string& uri);
    URI& operator=(const char* uri);
    void swap(URI& uri);
    // Empties every part and sets the port to 0.
    void clear();

    // The whole URI as text, path and fragment percent-encoded.
    std::string toString() const;

    const std::string& getScheme() const { return _scheme; }
    // Lower-cases the scheme; sets the scheme's well-known port when no port
    // is stored.
    void setScheme(const std::string& scheme);
    // Stored as written when parsed; decoded when set here.
    const std::string& getUserInfo() const { return _userInfo; }
    void setUserInfo(const std::string& userInfo);
    const std::string& getHost() const { return _host; }
    // Stored unchanged: no lower-casing, no brackets removed.
    void setHost(const std::string& host);
    // The stored port, or the scheme's well-known one when none is stored.
    unsigned short getPort() const;
    void setPort(unsigned short port);
    // [user info@]host[:port], the host in brackets when it holds a ':', the
    // port only when it differs from the scheme's well-known port.
    std::string getAuthority() const;
    void setAuthority(const std::string& authority);
    const std::string& getPath() const { return _path; }
    // Decodes path.
    void setPath(const std::string& path);
    // The query decoded; throws SyntaxException for a bad escape.
    std::string getQuery() const;
    // Encodes query (with QUERY_RESERVED).
    void setQuery(const std::string& query);
    const std::string& getRawQuery() const { return _query; }
    void setRawQuery(const std::string& query);
    const std::string& getFragment() const { return _fragment; }
    // Decodes fragment.
    void setFragment(const std::string& fragment);
    // Replaces path, query and fragment by those parsed from pathEtc.
    void setPathEtc(const std::string& pathEtc);
    // Encoded path, '?' and query, '#' and fragment.
    std::string getPathEtc() const;
    std::string getPathAndQuery() const;

    // Resolves the reference against this URI (RFC 3986 section 5.2, with a
    // reference beginning "//" taken as a path). The string form throws
    // SyntaxException when it does not parse, leaving this URI unchanged.
    void resolve(const std::string& relativeURI);
    void resolve(const URI& relativeURI);

    // True when there is no scheme.
    bool isRelative() const;
    // True when scheme, host, path, query and fragment are all empty.
    bool empty() const;

    // Parts compared as bytes, ports by getPort(). The string forms parse
    // the string first (and throw SyntaxException when it does not parse).
    bool operator==(const URI& uri) const;
    bool operator==(const std::string& uri) const;
    bool operator!=(const URI& uri) const;
    bool operator!=(const std::string& uri) const;
    bool operator==(const char* uri) const;
    bool operator!=(const char* uri) const;

    // Removes "." and ".." segments from the path; leading ".." segments
    // vanish for a URI with a scheme and stay for a relative reference.
    void normalize();

    // Appends the non-empty segments of the path to segments.
    void getPathSegments(std::vector<std::string>& segments) const;
    static void getPathSegments(const std::string& path, std::vector<std::string>& segments);

    // Appends str to encodedStr with every byte escaped as %XX that is not
    // printable ASCII, is one of UNSAFE_CHARACTERS or is in reserved.
    static void encode(const std::string& str, const std::string& reserved, std::string& encodedStr);
    // Appends str to decodedStr with every %XX escape replaced by its byte
    // ('+' stays); throws SyntaxException for a bad escape, leaving what was
    // decoded before it in decodedStr.
    static void decode(const std::string& str, std::string& decodedStr);

protected:
    bool equals(const URI& uri) const;
    bool isWellKnownPort() const;
    unsigned short getWellKnownPort() const;

    void parse(const std::string& uri);
    void parseAuthority(std::string::const_iterator& it, const std::string::const_iterator& end);
    void parseHostAndPort(std::string::const_iterator& it, const std::string::const_iterator& end);
    void parsePath(std::string::const_iterator& it, const std::string::const_iterator& end);
    void parsePathEtc(std::string::const_iterator& it, const std::string::const_iterator& end);
    void parseQuery(std::string::const_iterator& it, const std::string::const_iterator& end);
    void parseFragment(std::string::const_iterator& it, const std::string::const_iterator& end);

    void mergePath(const std::string& path);
    void removeDotSegments(bool removeLeading = true);
    void buildPath(const std::vector<std::string>& segments, bool leadingSlash, bool trailingSlash);

private:
    // '?' and the query, '#' and the encoded fragment, when not empty.
    void appendQuery(std::string& str) const;
    void appendFragment(std::string& str) const;

    std::string _scheme;
    std::string _userInfo;
    std::string _host;
    unsigned short _port;
    std::string _path;
    std::string _query;
    std::string _fragment;
};

inline void swap(URI& u1, URI& u2)
{
    u1.swap(u2);
}

} // namespace Kivo

#endif
