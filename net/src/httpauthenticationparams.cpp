/*
 * Converts between the parameter list of an authentication header, such as realm="x", nonce="y",
 * and a name/value collection. Text from a request or a response loses its scheme first and then
 * goes through parse(), a state machine that adds one pair at a time; toString() writes the list
 * back without a scheme. Parsing does not clear the collection, so pairs from a second call join
 * those already held.
 */
#include "kivo/net/httpauthenticationparams.h"

#include "kivo/ascii.h"
#include "kivo/exception.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/net/messageheader.h"
#include "kivo/net/netexception.h"
#include "kivo/stringfunctions.h"

#include <algorithm>
#include <iterator>

namespace Kivo
{
namespace Net
{

namespace
{

const std::string BASIC_PREFIX = "Basic ";
const std::string DIGEST_PREFIX = "Digest ";

// The parameters whose values RFC 2617 defines as quoted strings.
bool mustBeQuoted(const std::string& name)
{
    static const char* const QUOTED[] = {"cnonce", "domain",   "nonce", "opaque",  "qop",
                                         "realm",  "response", "uri",   "username"};
    return std::any_of(std::begin(QUOTED), std::end(QUOTED),
                       [&name](const char* quoted) { return icompare(name, quoted) == 0; });
}

// A token (RFC 7230 section 3.2.6) may stand bare; anything else is only
// read back as written when it is a quoted string.
bool isToken(const std::string& value)
{
    static const std::string TCHARS = "!#$%&'*+-.^_`|~";
    // An empty value is no token, so toString() writes it as "", which parse() accepts; it refuses
    // a bare name= with nothing after it.
    return !value.empty() &&
           std::all_of(value.begin(), value.end(),
                       [](char c)
                       { return Ascii::isAlphaNumeric(c) || TCHARS.find(c) != std::string::npos; });
}

bool startsWithIgnoringCase(const std::string& value, const std::string& prefix)
{
    // The size test also guarantees that callers can step over the prefix without passing the end.
    // Because the prefixes end in a blank, a scheme name alone does not match.
    return value.size() >= prefix.size() && icompare(value, 0, prefix.size(), prefix) == 0;
}

} // namespace

const std::string HTTPAuthenticationParams::REALM = "realm";
const std::string HTTPAuthenticationParams::WWW_AUTHENTICATE = "WWW-Authenticate";
const std::string HTTPAuthenticationParams::PROXY_AUTHENTICATE = "Proxy-Authenticate";

HTTPAuthenticationParams::HTTPAuthenticationParams() = default;

HTTPAuthenticationParams::HTTPAuthenticationParams(const std::string& authInfo)
{
    fromAuthInfo(authInfo);
}

HTTPAuthenticationParams::HTTPAuthenticationParams(const HTTPRequest& request)
{
    fromRequest(request);
}

HTTPAuthenticationParams::HTTPAuthenticationParams(const HTTPResponse& response)
{
    fromResponse(response);
}

HTTPAuthenticationParams::~HTTPAuthenticationParams() = default;

void HTTPAuthenticationParams::fromAuthInfo(const std::string& authInfo)
{
    parse(authInfo.begin(), authInfo.end());
}

void HTTPAuthenticationParams::fromRequest(const HTTPRequest& request)
{
    std::string scheme;
    std::string authInfo;
    request.getCredentials(scheme, authInfo);
    // Unlike a response, which may carry a Basic or a Digest challenge, a request is accepted here
    // only with Digest.
    if (icompare(scheme, "Digest") != 0)
        throw InvalidArgumentException("Could not parse non-Digest authentication information", scheme);
    fromAuthInfo(authInfo);
}

void HTTPAuthenticationParams::fromResponse(const HTTPResponse& response)
{
    fromResponse(response, WWW_AUTHENTICATE);
}

void HTTPAuthenticationParams::fromResponse(const HTTPResponse& response, const std::string& header)
{
    const auto field = response.find(header);
    if (field == response.end())
        throw NotAuthenticatedException("HTTP response has no authentication header");
    const std::string& challenge = field->second;
    // The scheme is compared without regard to case and skipped by its length: for "Digest
    // realm=..." parsing starts at index 7.
    if (startsWithIgnoringCase(challenge, BASIC_PREFIX))
        parse(challenge.begin() + static_cast<std::ptrdiff_t>(BASIC_PREFIX.size()), challenge.end());
    else if (startsWithIgnoringCase(challenge, DIGEST_PREFIX))
        parse(challenge.begin() + static_cast<std::ptrdiff_t>(DIGEST_PREFIX.size()), challenge.end());
    else
        throw InvalidArgumentException("Invalid authentication scheme", challenge);
}

const std::string& HTTPAuthenticationParams::getRealm() const
{
    return get(REALM);
}

void HTTPAuthenticationParams::setRealm(const std::string& realm)
{
    set(REALM, realm);
}

std::string HTTPAuthenticationParams::toString() const
{
    std::string result;
    for (auto it = begin(); it != end(); ++it)
    {
        if (it != begin())
            result += ", ";
        result += it->first;
        result += '=';
        // Either condition is enough for quotes: realm is written realm="a" although its value is
        // a token, while algorithm=MD5 stays bare.
        if (mustBeQuoted(it->first) || !isToken(it->second))
            MessageHeader::appendQuotedString(it->second, result);
        else
            result += it->second;
    }
    return result;
}

// Takes realm="a, b", stale=true as follows: the name runs up to '=', the quotes keep the comma
// and blank as part of the value, the closing quote stores the pair, and the next comma starts a
// new name. A syntax error throws, but pairs stored before it remain in the collection.
void HTTPAuthenticationParams::parse(std::string::const_iterator first, std::string::const_iterator last)
{
    enum State
    {
        BEFORE_NAME,
        NAME,
        AFTER_EQUALS,
        QUOTED_VALUE,
        ESCAPED_CHARACTER,
        BARE_VALUE,
        AFTER_VALUE
    };
    // This never returns, so no branch that calls it goes on with a wrong state.
    const auto fail = [] { throw SyntaxException("Invalid authentication information"); };

    State state = BEFORE_NAME;
    std::string name;
    std::string value;
    // Both buffers are reused for the next pair and must be emptied here.
    const auto store = [&]
    {
        add(name, value);
        name.clear();
        value.clear();
    };
    for (; first != last; ++first)
    {
        const char ch = *first;
        switch (state)
        {
        case BEFORE_NAME:
            // Blanks may precede a name, but a second comma in a row fails.
            if (Ascii::isAlphaNumeric(ch))
            {
                name += ch;
                state = NAME;
            }
            else if (!Ascii::isSpace(ch))
                fail();
            break;
        case NAME:
            // Names hold letters and digits only, and no blank may stand on either side of the
            // '='.
            if (ch == '=')
                state = AFTER_EQUALS;
            else if (Ascii::isAlphaNumeric(ch))
                name += ch;
            else
                fail();
            break;
        case AFTER_EQUALS:
            // The first character of a bare value must be a letter or digit; later ones may be
            // anything but a blank or a comma.
            if (Ascii::isAlphaNumeric(ch))
            {
                value += ch;
                state = BARE_VALUE;
            }
            else if (ch == '"')
                state = QUOTED_VALUE;
            else
                fail();
            break;
        case QUOTED_VALUE:
            if (ch == '\\')
                state = ESCAPED_CHARACTER;
            else if (ch == '"')
            {
                store();
                state = AFTER_VALUE;
            }
            else
                value += ch;
            break;
        case ESCAPED_CHARACTER:
            // The character after a backslash is taken literally, so an escaped quote does not end
            // the value.
            value += ch;
            state = QUOTED_VALUE;
            break;
        case BARE_VALUE:
            if (Ascii::isSpace(ch))
            {
                store();
                state = AFTER_VALUE;
            }
            else if (ch == ',')
            {
                store();
                state = BEFORE_NAME;
            }
            else
                value += ch;
            break;
        case AFTER_VALUE:
            if (ch == ',')
                state = BEFORE_NAME;
            else if (!Ascii::isSpace(ch))
                fail();
            break;
        }
    }
    // A bare value may be ended by the end of the text and is stored only now. Ending in any other
    // state but AFTER_VALUE is an error: empty text, a name without a value, an unclosed quote or
    // a trailing comma.
    if (state == BARE_VALUE)
        store();
    else if (state != AFTER_VALUE)
        fail();
}

} // namespace Net
} // namespace Kivo
