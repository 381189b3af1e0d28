/*
 * Parses, stores, formats and compares media types such as "text/html; charset=utf-8". Parsing
 * splits off type and subtype here and leaves the parameters to MessageHeader, whose quoting
 * toString uses on the way back. Comparisons ignore case and look at type and subtype but not at
 * parameters. The range forms also accept "*" as matching anything.
 */
#include "kivo/net/mediatype.h"

#include "kivo/ascii.h"
#include "kivo/net/messageheader.h"
#include "kivo/stringfunctions.h"

namespace Kivo
{
namespace Net
{

namespace
{

const std::string WILDCARD = "*";

bool rangeMatches(const std::string& mine, const std::string& theirs)
{
    return mine == WILDCARD || theirs == WILDCARD || icompare(mine, theirs) == 0;
}

} // namespace

MediaType::MediaType(const std::string& mediaType)
{
    parse(mediaType);
}

// Both parts are stored as given, without parsing or checks.
MediaType::MediaType(const std::string& type, const std::string& subType) : _type(type), _subType(subType) {}

MediaType::MediaType(const MediaType& mediaType) = default;

MediaType::~MediaType() = default;

MediaType& MediaType::operator=(const MediaType& mediaType)
{
    if (&mediaType != this)
    {
        // The copy is made before anything changes, so if copying throws this object keeps its old
        // value.
        MediaType copy(mediaType);
        swap(copy);
    }
    return *this;
}

MediaType& MediaType::operator=(const std::string& mediaType)
{
    parse(mediaType);
    return *this;
}

void MediaType::swap(MediaType& mediaType)
{
    _type.swap(mediaType._type);
    _subType.swap(mediaType._subType);
    _parameters.swap(mediaType._parameters);
}

void MediaType::setType(const std::string& type)
{
    _type = type;
}

const std::string& MediaType::getType() const
{
    return _type;
}

void MediaType::setSubType(const std::string& subType)
{
    _subType = subType;
}

const std::string& MediaType::getSubType() const
{
    return _subType;
}

void MediaType::setParameter(const std::string& name, const std::string& value)
{
    _parameters.set(name, value);
}

const std::string& MediaType::getParameter(const std::string& name) const
{
    return _parameters.get(name);
}

bool MediaType::hasParameter(const std::string& name) const
{
    return _parameters.has(name);
}

void MediaType::removeParameter(const std::string& name)
{
    _parameters.erase(name);
}

const NameValueCollection& MediaType::parameters() const
{
    return _parameters;
}

std::string MediaType::toString() const
{
    std::string result;
    result.append(_type).append("/").append(_subType);
    for (const auto& parameter : _parameters)
    {
        result.append("; ").append(parameter.first).append("=");
        // Spaces are not allowed bare, so the value a b is written in quotes, while utf-8 stays as
        // it is.
        MessageHeader::quote(parameter.second, result, false);
    }
    return result;
}

bool MediaType::matches(const MediaType& mediaType) const
{
    return matches(mediaType._type, mediaType._subType);
}

bool MediaType::matches(const std::string& type, const std::string& subType) const
{
    return icompare(_type, type) == 0 && icompare(_subType, subType) == 0;
}

bool MediaType::matches(const std::string& type) const
{
    return icompare(_type, type) == 0;
}

bool MediaType::matchesRange(const MediaType& mediaType) const
{
    return matchesRange(mediaType._type, mediaType._subType);
}

bool MediaType::matchesRange(const std::string& type, const std::string& subType) const
{
    return rangeMatches(_type, type) && rangeMatches(_subType, subType);
}

bool MediaType::matchesRange(const std::string& type) const
{
    return rangeMatches(_type, type);
}

void MediaType::parse(const std::string& mediaType)
{
    // Everything old is dropped first, parameters included, so a part that the text lacks ends up
    // empty. Malformed text is not reported.
    _type.clear();
    _subType.clear();
    _parameters.clear();
    auto it = mediaType.begin();
    const auto end = mediaType.end();
    while (it != end && Ascii::isSpace(*it))
        ++it;
    // Without a slash the whole rest of the text becomes the type: "text" gives type "text" and an
    // empty subtype.
    while (it != end && *it != '/')
        _type += *it++;
    if (it != end)
        ++it;
    while (it != end && *it != ';' && !Ascii::isSpace(*it))
        _subType += *it++;
    // Skips spaces and anything else between the subtype and the first semicolon, as in "text/html
    // ; charset=utf-8".
    while (it != end && *it != ';')
        ++it;
    // The iterator still stands on the semicolon. splitParameters reads an empty name there, drops
    // it and goes on with the first real parameter.
    MessageHeader::splitParameters(it, end, _parameters);
}

} // namespace Net
} // namespace Kivo
