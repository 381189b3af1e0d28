/*
 * Splits a URI text into scheme, user information, host, port, path, query and fragment, edits and
 * resolves these parts, and writes them back as text. Reading runs from parse down through
 * parseAuthority and parsePathEtc, with an iterator passed by reference carrying the position from
 * step to step. Path and fragment are held decoded and encoded again on output, while the query is
 * held in encoded form. A stored port of 0 means that none is known, and getPort then asks for the
 * scheme's well-known port. The scheme must be set before the authority is parsed, because the
 * default port depends on it.
 */
#include "kivo/uri.h"

#include "kivo/ascii.h"
#include "kivo/exception.h"
#include "kivo/numberformatter.h"
#include "kivo/numberparser.h"
#include "kivo/stringfunctions.h"

#include <utility>

namespace Kivo
{

// These sets name the characters that encode must escape besides the unsafe ones. A bare '?' or
// '#' would end a path early, and a bare '#' would end a query.
const std::string URI::PATH_RESERVED("?#");
const std::string URI::QUERY_RESERVED("#");
const std::string URI::FRAGMENT_RESERVED;
const std::string URI::UNSAFE_CHARACTERS("%<>{}|\\\"^`");

namespace
{

using Iterator = std::string::const_iterator;

struct WellKnownPort
{
    const char* scheme;
    unsigned short port;
};

// The names must be in lower case: getWellKnownPort compares them exactly with a scheme that has
// been converted to lower case.
const WellKnownPort WELL_KNOWN_PORTS[] = {
    {"ftp", 21},    {"ssh", 22},   {"telnet", 23}, {"http", 80},   {"nntp", 119},  {"ldap", 389},
    {"https", 443}, {"rtsp", 554}, {"sip", 5060},  {"sips", 5061}, {"xmpp", 5222},
};

int hexDigitValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    throw SyntaxException("URI encoding: not a hex digit");
}

// A scheme is a letter followed by letters, digits, '+', '-' and '.'; text
// with anything else before the first ':' (an empty scheme, blanks, control
// characters) cannot be read back as the same URI.
bool isValidScheme(const std::string& scheme)
{
    if (scheme.empty() || !Ascii::isAlpha(static_cast<unsigned char>(scheme[0])))
        return false;
    for (char ch : scheme)
    {
        if (!Ascii::isAlphaNumeric(static_cast<unsigned char>(ch)) && ch != '+' && ch != '-' && ch != '.')
            return false;
    }
    return true;
}

// encode asks this first, so these characters stay as they are even if a caller lists one as
// reserved.
bool isUnreserved(char ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' ||
           ch == '_' || ch == '.' || ch == '~';
}

// Decodes str into decodedStr. The failures name str only when showText is
// set: user information may hold a password, which must not reach an
// exception text.
void decodeText(const std::string& str, std::string& decodedStr, bool showText)
{
    const std::string noText;
    // Both choices are const strings, so shown refers to one of them without a copy; noText has to
    // live as long as shown does.
    const std::string& shown = showText ? str : noText;
    for (Iterator it = str.begin(); it != str.end();)
    {
        char ch = *it++;
        if (ch == '%')
        {
            if (it == str.end())
                throw SyntaxException("URI encoding: no hex digit following percent sign", shown);
            char high = *it++;
            if (it == str.end())
                throw SyntaxException("URI encoding: two hex digits must follow percent sign", shown);
            char low = *it++;
            // For "%41" this gives 4 * 16 + 1 = 65, the character 'A'. The result is not scanned
            // again, so "%2541" becomes "%41" and no more.
            int value = hexDigitValue(high) * 16;
            value += hexDigitValue(low);
            ch = char(value);
        }
        decodedStr += ch;
    }
}

} // namespace

URI::URI() : _port(0) {}

URI::URI(const std::string& uri) : _port(0)
{
    parse(uri);
}

URI::URI(const char* uri) : _port(0)
{
    parse(std::string(uri));
}

URI::URI(const std::string& scheme, const std::string& pathEtc) : _scheme(scheme), _port(0)
{
    toLowerInPlace(_scheme);
    // Must follow the conversion to lower case, as "HTTP" would match no table entry and leave the
    // port at 0.
    _port = getWellKnownPort();
    Iterator it = pathEtc.begin();
    parsePathEtc(it, pathEtc.end());
}

URI::URI(const std::string& scheme, const std::string& authority, const std::string& pathEtc)
    : _scheme(scheme), _port(0)
{
    toLowerInPlace(_scheme);
    Iterator it = authority.begin();
    parseAuthority(it, authority.end());
    it = pathEtc.begin();
    parsePathEtc(it, pathEtc.end());
}

// Path and query are stored as given, without decoding: a '%' in the path is a literal character
// and is written as "%25", while the query is expected in encoded form.
URI::URI(const std::string& scheme, const std::string& authority, const std::string& path,
         const std::string& query)
    : _scheme(scheme), _port(0), _path(path), _query(query)
{
    toLowerInPlace(_scheme);
    Iterator it = authority.begin();
    parseAuthority(it, authority.end());
}

URI::URI(const std::string& scheme, const std::string& authority, const std::string& path,
         const std::string& query, const std::string& fragment)
    : _scheme(scheme), _port(0), _path(path), _query(query), _fragment(fragment)
{
    toLowerInPlace(_scheme);
    Iterator it = authority.begin();
    parseAuthority(it, authority.end());
}

URI::URI(const URI& uri) = default;

URI::URI(const URI& baseURI, const std::string& relativeURI) : URI(baseURI)
{
    // The base has been copied into this object by the delegated constructor, so the reference is
    // resolved in place.
    resolve(relativeURI);
}

URI::~URI() = default;

URI& URI::operator=(const URI& uri) = default;

URI& URI::operator=(const std::string& uri)
{
    // parse sets only the parts it finds and appends to the path and fragment, so the old values
    // must go first.
    clear();
    parse(uri);
    return *this;
}

URI& URI::operator=(const char* uri)
{
    return operator=(std::string(uri));
}

void URI::swap(URI& uri)
{
    std::swap(_scheme, uri._scheme);
    std::swap(_userInfo, uri._userInfo);
    std::swap(_host, uri._host);
    std::swap(_port, uri._port);
    std::swap(_path, uri._path);
    std::swap(_query, uri._query);
    std::swap(_fragment, uri._fragment);
}

void URI::clear()
{
    _scheme.clear();
    _userInfo.clear();
    _host.clear();
    _port = 0;
    _path.clear();
    _query.clear();
    _fragment.clear();
}

std::string URI::toString() const
{
    std::string uri;
    if (isRelative())
    {
        // A relative reference carries no authority, even when one is set.
        encode(_path, PATH_RESERVED, uri);
        // A ':' in its first segment would read as the end of a scheme.
        for (std::string::size_type pos = 0; pos < uri.size() && uri[pos] != '/'; ++pos)
        {
            // Only the first segment is changed: the path "a:b/c:d" is written as "a%3Ab/c:d". The
            // inserted text holds no ':', so the loop simply moves on through it.
            if (uri[pos] == ':')
                uri.replace(pos, 1, "%3A");
        }
    }
    else
    {
        uri = _scheme;
        uri += ':';
        const std::string authority = getAuthority();
        // "//" introduces the authority. It is written for an empty one too
        // when the text would otherwise read differently: a path beginning
        // "//" would become a host, a "file" URI names the local host that
        // way, and a scheme with nothing after it would not parse at all.
        const bool pathIsAbsolute = !_path.empty() && _path[0] == '/';
        const bool nothingFollows = _path.empty() && _query.empty() && _fragment.empty();
        if (!authority.empty() || (_scheme == "file" && (_path.empty() || pathIsAbsolute)) ||
            _path.compare(0, 2, "//") == 0 || nothingFollows)
        {
            uri += "//";
            uri += authority;
        }
        if (!_path.empty())
        {
            if (!authority.empty() && !pathIsAbsolute)
                uri += '/';
            encode(_path, PATH_RESERVED, uri);
        }
    }
    appendQuery(uri);
    appendFragment(uri);
    return uri;
}

void URI::setScheme(const std::string& scheme)
{
    _scheme = scheme;
    toLowerInPlace(_scheme);
    // A port already stored is kept. Going from "http" with port 80 to "https" leaves 80 in place,
    // and getAuthority then writes it out, since it is no longer the well-known one.
    if (_port == 0)
        _port = getWellKnownPort();
}

void URI::setUserInfo(const std::string& userInfo)
{
    _userInfo.clear();
    decodeText(userInfo, _userInfo, false);
}

void URI::setHost(const std::string& host)
{
    // The host is stored as it stands, without conversion to lower case. An address such as "::1"
    // goes in without brackets, which getAuthority adds.
    _host = host;
}

unsigned short URI::getPort() const
{
    return _port == 0 ? getWellKnownPort() : _port;
}

void URI::setPort(unsigned short port)
{
    _port = port;
}

std::string URI::getAuthority() const
{
    std::string authority;
    if (!_userInfo.empty())
    {
        authority += _userInfo;
        authority += '@';
    }
    // Brackets keep a ':' from reading as the port, and a leading '[' from
    // reading as the start of an address in brackets.
    if (_host.find(':') != std::string::npos || (!_host.empty() && _host[0] == '['))
    {
        authority += '[';
        authority += _host;
        authority += ']';
    }
    else
    {
        authority += _host;
    }
    // The scheme's own port is left out: "http" with 80 writes only the host, with 8080 it adds
    // ":8080". A scheme missing from the table has the well-known port 0, so for it a port that
    // was set is written.
    if (_port != 0 && !isWellKnownPort())
    {
        authority += ':';
        NumberFormatter::append(authority, int(_port));
    }
    return authority;
}

void URI::setAuthority(const std::string& authority)
{
    // parseHostAndPort returns early when there is no host text, as for "" or "u@", and then
    // touches neither host nor port; the old ones would remain without this.
    _userInfo.clear();
    _host.clear();
    _port = 0;
    Iterator it = authority.begin();
    parseAuthority(it, authority.end());
}

void URI::setPath(const std::string& path)
{
    // decode appends to its output, so the old path has to be cleared.
    _path.clear();
    decode(path, _path);
}

std::string URI::getQuery() const
{
    std::string query;
    // The whole query is decoded at once, so "a=1%262" becomes "a=1&2" and an escaped '&' can no
    // longer be told from a separator. Split the encoded form when that matters.
    decode(_query, query);
    return query;
}

void URI::setQuery(const std::string& query)
{
    _query.clear();
    // '&', '=' and '?' pass unchanged, but '%' is escaped: "a=50%" becomes "a=50%25". Text that is
    // already encoded would be escaped a second time and belongs in setRawQuery.
    encode(query, QUERY_RESERVED, _query);
}

void URI::setRawQuery(const std::string& query)
{
    _query = query;
}

void URI::setFragment(const std::string& fragment)
{
    _fragment.clear();
    decode(fragment, _fragment);
}

void URI::setPathEtc(const std::string& pathEtc)
{
    // All three are cleared because parsePathEtc leaves a part untouched when the text does not
    // contain it.
    _path.clear();
    _query.clear();
    _fragment.clear();
    Iterator it = pathEtc.begin();
    parsePathEtc(it, pathEtc.end());
}

std::string URI::getPathEtc() const
{
    std::string pathEtc = getPathAndQuery();
    appendFragment(pathEtc);
    return pathEtc;
}

std::string URI::getPathAndQuery() const
{
    std::string pathAndQuery;
    encode(_path, PATH_RESERVED, pathAndQuery);
    appendQuery(pathAndQuery);
    return pathAndQuery;
}

void URI::appendQuery(std::string& str) const
{
    // An empty query is the same as none, so a lone '?' in the parsed text is not written back.
    if (!_query.empty())
    {
        str += '?';
        str += _query;
    }
}

void URI::appendFragment(std::string& str) const
{
    if (!_fragment.empty())
    {
        str += '#';
        encode(_fragment, FRAGMENT_RESERVED, str);
    }
}

void URI::resolve(const std::string& relativeURI)
{
    // The text is parsed before anything is changed, so a syntax error leaves this URI as it was.
    URI parsedURI(relativeURI);
    resolve(parsedURI);
}

void URI::resolve(const URI& relativeURI)
{
    // Work on a copy of the reference: it may be this URI itself.
    const URI reference(relativeURI);
    // A reference with its own scheme or host replaces everything up to the query. If it has only
    // a host, the present scheme stays; parse yields no such reference, but one can be built with
    // setHost.
    if (!reference._scheme.empty() || !reference._host.empty())
    {
        // The reference's stored port is taken, not getPort().
        if (!reference._scheme.empty())
            _scheme = reference._scheme;
        _userInfo = reference._userInfo;
        _host = reference._host;
        _port = reference._port;
        _path = reference._path;
        _query = reference._query;
        removeDotSegments();
    }
    else if (reference._path.empty())
    {
        // A reference of "?x" keeps the path and replaces the query, while "#f" keeps both.
        if (!reference._query.empty())
            _query = reference._query;
    }
    else
    {
        if (reference._path[0] == '/')
        {
            // An absolute path replaces the present one whole, while a relative one is merged with
            // it; in both cases the old query is dropped, even if the reference has none.
            _path = reference._path;
            removeDotSegments();
        }
        else
        {
            mergePath(reference._path);
        }
        _query = reference._query;
    }
    // The old fragment is never inherited: it is replaced even by an empty one.
    _fragment = reference._fragment;
}

bool URI::isRelative() const
{
    return _scheme.empty();
}

bool URI::empty() const
{
    return _scheme.empty() && _host.empty() && _path.empty() && _query.empty() && _fragment.empty();
}

bool URI::operator==(const URI& uri) const
{
    return equals(uri);
}

bool URI::operator==(const std::string& uri) const
{
    // The text is parsed first, so malformed text throws instead of comparing as unequal.
    return equals(URI(uri));
}

bool URI::operator==(const char* uri) const
{
    return equals(URI(uri));
}

bool URI::operator!=(const URI& uri) const
{
    return !equals(uri);
}

bool URI::operator!=(const std::string& uri) const
{
    return !equals(URI(uri));
}

bool URI::operator!=(const char* uri) const
{
    return !equals(URI(uri));
}

void URI::normalize()
{
    removeDotSegments(!isRelative());
}

void URI::getPathSegments(std::vector<std::string>& segments) const
{
    getPathSegments(_path, segments);
}

// Appends the non-empty parts between slashes, so "//a//b/" yields "a" and "b". Leading and
// trailing slashes are lost, and callers that rebuild a path must note them beforehand. The vector
// is not cleared: mergePath relies on this to add the segments of the reference to those of the
// base.
void URI::getPathSegments(const std::string& path, std::vector<std::string>& segments)
{
    std::string segment;
    for (char ch : path)
    {
        if (ch == '/')
        {
            if (!segment.empty())
            {
                segments.push_back(segment);
                segment.clear();
            }
        }
        else
        {
            segment += ch;
        }
    }
    if (!segment.empty())
        segments.push_back(segment);
}

// Appends to encodedStr. With the path set, "a b?" becomes "a%20b%3F". A '%' is escaped as well,
// so the input must be decoded text.
void URI::encode(const std::string& str, const std::string& reserved, std::string& encodedStr)
{
    for (char ch : str)
    {
        // The byte is taken as unsigned: 0x80..0xFF are escaped as "%80".."%FF".
        unsigned byte = static_cast<unsigned char>(ch);
        if (isUnreserved(ch))
        {
            encodedStr += ch;
        }
        else if (byte <= 0x20 || byte >= 0x7F || UNSAFE_CHARACTERS.find(ch) != std::string::npos ||
                 reserved.find(ch) != std::string::npos)
        {
            encodedStr += '%';
            NumberFormatter::appendHex(encodedStr, byte, 2);
        }
        else
        {
            encodedStr += ch;
        }
    }
}

void URI::decode(const std::string& str, std::string& decodedStr)
{
    decodeText(str, decodedStr, true);
}

bool URI::equals(const URI& uri) const
{
    // Comparing getPort() makes a stored 0 equal to the scheme's well-known port. Paths are
    // compared as stored, so "/a/./b" and "/a/b" differ unless normalize was called.
    return _scheme == uri._scheme && _userInfo == uri._userInfo && _host == uri._host &&
           getPort() == uri.getPort() && _path == uri._path && _query == uri._query &&
           _fragment == uri._fragment;
}

bool URI::isWellKnownPort() const
{
    return _port == getWellKnownPort();
}

unsigned short URI::getWellKnownPort() const
{
    for (const WellKnownPort& entry : WELL_KNOWN_PORTS)
    {
        if (_scheme == entry.scheme)
            return entry.port;
    }
    // Tells callers that the scheme has no known port.
    return 0;
}

void URI::parse(const std::string& uri)
{
    Iterator it = uri.begin();
    const Iterator end = uri.end();
    if (it == end)
        return;

    // A text beginning with one of these is a path, query or fragment: an
    // authority is recognised only after a scheme.
    if (*it == '/' || *it == '.' || *it == '?' || *it == '#')
    {
        parsePathEtc(it, end);
        return;
    }

    std::string scheme;
    // A '/', '?' or '#' before the first ':' rules out a scheme, so "a/b:c" is read as a path. In
    // turn "host:80" is read as the scheme "host" with the path "80".
    while (it != end && *it != ':' && *it != '?' && *it != '#' && *it != '/')
        scheme += *it++;
    if (it == end || *it != ':')
    {
        // The scan has used up part of the text, so reading starts again from the beginning.
        it = uri.begin();
        parsePathEtc(it, end);
        return;
    }

    ++it;
    if (it == end)
        throw SyntaxException("URI scheme must be followed by authority or path", uri);
    if (!isValidScheme(scheme))
        throw SyntaxException("invalid URI scheme", scheme);
    setScheme(scheme);
    // Only "//" introduces an authority; a single '/' already belongs to the path, as in
    // "file:/etc".
    if (*it == '/' && (it + 1) != end && *(it + 1) == '/')
    {
        it += 2;
        parseAuthority(it, end);
    }
    parsePathEtc(it, end);
}

void URI::parseAuthority(std::string::const_iterator& it, const std::string::const_iterator& end)
{
    // With several '@' the user info is the text between the last two.
    std::string userInfo;
    std::string part;
    while (it != end && *it != '/' && *it != '?' && *it != '#')
    {
        if (*it == '@')
        {
            userInfo = part;
            part.clear();
        }
        else
        {
            part += *it;
        }
        ++it;
    }
    Iterator partIt = part.begin();
    // part now holds the text after the last '@', or the whole authority if there was none.
    parseHostAndPort(partIt, part.end());
    _userInfo = userInfo;
}

void URI::parseHostAndPort(std::string::const_iterator& it, const std::string::const_iterator& end)
{
    if (it == end)
        return;

    std::string host;
    // Inside brackets a ':' belongs to the address: "[::1]:8080" gives the host "::1" and the port
    // 8080. The brackets themselves are not stored.
    if (*it == '[')
    {
        ++it;
        while (it != end && *it != ']')
            host += *it++;
        if (it == end)
            throw SyntaxException("unterminated IPv6 address");
        ++it;
    }
    else
    {
        while (it != end && *it != ':')
            host += *it++;
    }

    if (it != end && *it == ':')
    {
        ++it;
        std::string port(it, end);
        it = end;
        if (port.empty())
        {
            _port = getWellKnownPort();
        }
        else
        {
            // A number that does not fit an int fails to parse, so it can
            // never wrap into the valid range.
            int number = 0;
            if (NumberParser::tryParse(port, number) && number >= 1 && number <= 65535)
                _port = static_cast<unsigned short>(number);
            else
                throw SyntaxException("bad or invalid port number", port);
        }
    }
    else
    {
        _port = getWellKnownPort();
    }
    // Reached only when the port was accepted, so a bad port leaves the old host in place. Lower
    // case lets equals compare parsed hosts without regard to case.
    _host = host;
    toLowerInPlace(_host);
}

void URI::parsePath(std::string::const_iterator& it, const std::string::const_iterator& end)
{
    std::string path;
    while (it != end && *it != '?' && *it != '#')
        path += *it++;
    // decode appends, so _path must be empty when parsing begins; setPathEtc and operator= clear
    // it for that reason.
    decode(path, _path);
}

// Takes the parts in their fixed order, each stopping at the character that starts the next:
// "/p?q=1#f" gives "/p", "q=1" and "f". A '?' after the '#' is part of the fragment.
void URI::parsePathEtc(std::string::const_iterator& it, const std::string::const_iterator& end)
{
    if (it == end)
        return;
    if (*it != '?' && *it != '#')
        parsePath(it, end);
    if (it != end && *it == '?')
    {
        ++it;
        parseQuery(it, end);
    }
    if (it != end && *it == '#')
    {
        ++it;
        parseFragment(it, end);
    }
}

// The text is kept encoded, so an escaped '&' or '=' inside a value stays distinct from a
// separator.
void URI::parseQuery(std::string::const_iterator& it, const std::string::const_iterator& end)
{
    _query.clear();
    while (it != end && *it != '#')
        _query += *it++;
}

void URI::parseFragment(std::string::const_iterator& it, const std::string::const_iterator& end)
{
    std::string fragment;
    while (it != end)
        fragment += *it++;
    decode(fragment, _fragment);
}

// Joins a relative path to the present one and removes the dot segments. For the base "/a/b/c" and
// "../g" the last segment "c" goes, leaving "a", "b", "..", "g"; then ".." removes "b" and the
// result is "/a/g".
void URI::mergePath(const std::string& path)
{
    std::vector<std::string> segments;
    bool addLeadingSlash = false;
    if (!_path.empty())
    {
        getPathSegments(segments);
        // The reference replaces the last segment of the base path.
        if (_path.back() != '/' && !segments.empty())
            segments.pop_back();
        addLeadingSlash = _path[0] == '/';
    }
    else
    {
        // Below an authority every path is absolute: "g" against
        // "http://h" is "/g", and so against "t://u@" or "t://:1", whose
        // authority has no host: toString writes the '/' for any authority.
        addLeadingSlash = !getAuthority().empty();
    }
    getPathSegments(path, segments);
    addLeadingSlash = addLeadingSlash || (!path.empty() && path[0] == '/');
    bool hasTrailingSlash = !path.empty() && path.back() == '/';

    std::vector<std::string> normalized;
    bool addTrailingSlash = false;
    for (const std::string& segment : segments)
    {
        if (segment == "..")
        {
            // A path that ends in "." or ".." names a directory, so "/a/b/c" with ".." gives "/a/"
            // with a slash. A later ordinary segment resets the flag.
            addTrailingSlash = true;
            // A ".." with nothing left to remove is dropped, so the path cannot climb above its
            // root.
            if (!normalized.empty())
                normalized.pop_back();
        }
        else if (segment == ".")
        {
            addTrailingSlash = true;
        }
        else
        {
            addTrailingSlash = false;
            normalized.push_back(segment);
        }
    }
    buildPath(normalized, addLeadingSlash, hasTrailingSlash || addTrailingSlash);
}

void URI::removeDotSegments(bool removeLeading)
{
    if (_path.empty())
        return;

    // The slashes have to be noted here, because the split into segments loses them.
    bool leadingSlash = _path.front() == '/';
    bool trailingSlash = _path.back() == '/';
    std::vector<std::string> segments;
    getPathSegments(segments);
    std::vector<std::string> normalized;
    for (const std::string& segment : segments)
    {
        if (segment == "..")
        {
            if (!normalized.empty())
            {
                // The list can end in ".." only when leading ones are kept. Another ".." must then
                // be added, not cancel it: "../../a" stays whole, while "a/../../b" becomes
                // "../b".
                if (normalized.back() == "..")
                    normalized.push_back(segment);
                else
                    normalized.pop_back();
            }
            else if (!removeLeading)
            {
                normalized.push_back(segment);
            }
        }
        else if (segment != ".")
        {
            normalized.push_back(segment);
        }
    }
    buildPath(normalized, leadingSlash, trailingSlash);
}

// Writes the segments into _path with single slashes between them. The segments must not refer to
// _path itself, which is cleared first; the callers pass separate copies.
void URI::buildPath(const std::vector<std::string>& segments, bool leadingSlash, bool trailingSlash)
{
    _path.clear();
    bool first = true;
    for (const std::string& segment : segments)
    {
        if (first)
        {
            first = false;
            if (leadingSlash)
                _path += '/';
            // A first segment holding a ':' would read as a scheme.
            else if (_scheme.empty() && segment.find(':') != std::string::npos)
                _path += "./";
        }
        else
        {
            _path += '/';
        }
        _path += segment;
    }
    // With no segments this is the only slash written, so the path "/" comes back as "/" and not
    // as "//".
    if (trailingSlash)
        _path += '/';
}

} // namespace Kivo
