/*
 * Holds the fields of one HTTP cookie and converts between them and header text. The collection
 * constructor sorts received attributes into fields, setters can change them, and toString()
 * writes them out in one of two syntaxes chosen by the version. The lifetime is kept as seconds,
 * so an absolute date is converted against the current time both on the way in and on the way out.
 * Nothing here percent-encodes a value on its own: escape() and unescape() are separate steps for
 * the caller.
 */
#include "kivo/net/httpcookie.h"

#include "kivo/net/messageheader.h"

#include "kivo/datetimeformat.h"
#include "kivo/datetimeformatter.h"
#include "kivo/datetimeparser.h"
#include "kivo/net/namevaluecollection.h"
#include "kivo/numberformatter.h"
#include "kivo/numberparser.h"
#include "kivo/stringfunctions.h"
#include "kivo/timestamp.h"
#include "kivo/uri.h"

#include <limits>

namespace Kivo
{
namespace Net
{

const std::string HTTPCookie::RESERVED_CHARS = "()[]/|\\',;";

namespace
{

// Seconds from now until the given date, truncated toward zero and held
// within an int, so that a date in a far year cannot overflow the lifetime.
int secondsUntil(const Timestamp& when)
{
    // A date 100 years ahead is about 3,155,760,000 seconds away, more than the 2,147,483,647 a
    // 32-bit int holds, so the difference stays in 64 bits until both bounds have been checked.
    const Int64 seconds = (when - Timestamp()) / Timestamp::resolution();
    if (seconds > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (seconds < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(seconds);
}

// Attributes of today's Set-Cookie fields that a cookie here does not hold:
// they are skipped, never taken for the cookie's name.
bool isOtherAttribute(const std::string& name)
{
    static const char* const names[] = {"samesite", "priority", "partitioned"};
    for (const char* other : names)
    {
        // The comparison ignores case, so SameSite and samesite both match the lower-case list.
        if (icompare(name, other) == 0)
            return true;
    }
    return false;
}

// The attribute text brings its own separator: "; Path" with the value /a adds ; Path="/a" to the
// result.
void appendQuoted(std::string& result, const char* attribute, const std::string& value)
{
    // A quoted-string (RFC 2109 section 4.1): a value holding '"' cannot
    // end early and have its rest read as attributes.
    result.append(attribute).append("=");
    MessageHeader::appendQuotedString(value, result);
}

} // namespace

// A maximum age of -1 stands for no lifetime given, and toString() then writes none. The other
// constructors, apart from the copy, delegate here, so they start from the same defaults.
HTTPCookie::HTTPCookie() : _version(0), _secure(false), _maxAge(-1), _httpOnly(false) {}

HTTPCookie::HTTPCookie(const std::string& name) : HTTPCookie()
{
    _name = name;
}

HTTPCookie::HTTPCookie(const std::string& name, const std::string& value) : HTTPCookie()
{
    _name = name;
    _value = value;
}

// Attribute names are matched in any case. Secure and HttpOnly count by their presence alone, and
// their values are not looked at.
HTTPCookie::HTTPCookie(const NameValueCollection& nvc) : HTTPCookie()
{
    for (const auto& pair : nvc)
    {
        const std::string& name = pair.first;
        const std::string& value = pair.second;
        if (icompare(name, "comment") == 0)
            _comment = value;
        else if (icompare(name, "domain") == 0)
            _domain = value;
        else if (icompare(name, "path") == 0)
            _path = value;
        else if (icompare(name, "max-age") == 0)
            _maxAge = NumberParser::parse(value);
        else if (icompare(name, "secure") == 0)
            _secure = true;
        else if (icompare(name, "expires") == 0)
        {
            int tzd;
            // The date becomes a lifetime counted from the moment of parsing, in the same field
            // that max-age fills.
            _maxAge = secondsUntil(DateTimeParser::parse(value, tzd).timestamp());
        }
        else if (icompare(name, "version") == 0)
            _version = NumberParser::parse(value);
        else if (icompare(name, "HttpOnly") == 0)
            _httpOnly = true;
        else if (isOtherAttribute(name))
            continue;
        else
        {
            // A name that is no known attribute is the cookie's own. If several pairs get here,
            // the last one visited stays.
            _name = name;
            _value = value;
        }
    }
}

HTTPCookie::HTTPCookie(const HTTPCookie& cookie) = default;

HTTPCookie::~HTTPCookie() = default;

HTTPCookie& HTTPCookie::operator=(const HTTPCookie& cookie) = default;

void HTTPCookie::setVersion(int version)
{
    _version = version;
}

int HTTPCookie::getVersion() const
{
    return _version;
}

void HTTPCookie::setName(const std::string& name)
{
    _name = name;
}

const std::string& HTTPCookie::getName() const
{
    return _name;
}

void HTTPCookie::setValue(const std::string& value)
{
    _value = value;
}

const std::string& HTTPCookie::getValue() const
{
    return _value;
}

void HTTPCookie::setComment(const std::string& comment)
{
    _comment = comment;
}

const std::string& HTTPCookie::getComment() const
{
    return _comment;
}

void HTTPCookie::setDomain(const std::string& domain)
{
    _domain = domain;
}

const std::string& HTTPCookie::getDomain() const
{
    return _domain;
}

void HTTPCookie::setPath(const std::string& path)
{
    _path = path;
}

const std::string& HTTPCookie::getPath() const
{
    return _path;
}

void HTTPCookie::setSecure(bool secure)
{
    _secure = secure;
}

bool HTTPCookie::getSecure() const
{
    return _secure;
}

void HTTPCookie::setMaxAge(int maxAge)
{
    _maxAge = maxAge;
}

int HTTPCookie::getMaxAge() const
{
    return _maxAge;
}

void HTTPCookie::setHttpOnly(bool flag)
{
    _httpOnly = flag;
}

bool HTTPCookie::getHttpOnly() const
{
    return _httpOnly;
}

// Version 0 gives plain values and an absolute expiry date; any other version gives quoted strings
// and a relative Max-Age.
std::string HTTPCookie::toString() const
{
    std::string result;
    result.reserve(256);
    result.append(_name).append("=");
    if (_version == 0)
    {
        // The value goes out as it stands, so one that may hold a semicolon has to pass through
        // escape() before it is set. The comment field has no place in this form.
        result.append(_value);
        if (!_domain.empty())
            result.append("; domain=").append(_domain);
        if (!_path.empty())
            result.append("; path=").append(_path);
        // Zero still counts as a lifetime and gives the current time as the expiry date; only a
        // negative age leaves the attribute out.
        if (_maxAge >= 0)
        {
            Timestamp expires;
            // The age is widened before the multiplication, which could exceed an int. An age of
            // 3600 gives a date one hour after this call, so later calls write later dates.
            expires += static_cast<Int64>(_maxAge) * Timestamp::resolution();
            result.append("; expires=");
            DateTimeFormatter::append(result, expires, DateTimeFormat::HTTP_FORMAT, DateTimeFormatter::UTC);
        }
    }
    else
    {
        MessageHeader::appendQuotedString(_value, result);
        if (!_comment.empty())
            appendQuoted(result, "; Comment", _comment);
        if (!_domain.empty())
            appendQuoted(result, "; Domain", _domain);
        if (!_path.empty())
            appendQuoted(result, "; Path", _path);
        if (_maxAge >= 0)
            appendQuoted(result, "; Max-Age", NumberFormatter::format(_maxAge));
    }
    if (_secure)
        result.append("; secure");
    if (_httpOnly)
        result.append("; HttpOnly");
    if (_version != 0)
        result.append("; Version=\"1\"");
    return result;
}

// Besides what URI encoding itself replaces, the characters in RESERVED_CHARS are encoded, among
// them the semicolon that separates attributes: a;b becomes a%3Bb.
std::string HTTPCookie::escape(const std::string& str)
{
    std::string result;
    URI::encode(str, RESERVED_CHARS, result);
    return result;
}

std::string HTTPCookie::unescape(const std::string& str)
{
    std::string result;
    URI::decode(str, result);
    return result;
}

} // namespace Net
} // namespace Kivo
