#ifndef KIVO_NET_MEDIATYPE_H
#define KIVO_NET_MEDIATYPE_H

#include "kivo/net/namevaluecollection.h"

#include <string>

namespace Kivo
{
namespace Net
{

// A MIME media type as in a Content-Type value: type "/" subtype, followed by
// "; name=value" parameters. Type and subtype keep their case; comparisons
// ignore it. Parsing never fails: any text gives some type.
class MediaType
{
public:
    MediaType(const std::string& mediaType);
    MediaType(const std::string& type, const std::string& subType);
    MediaType(const MediaType& mediaType);
    ~MediaType();

    MediaType& operator=(const MediaType& mediaType);
    MediaType& operator=(const std::string& mediaType);
    void swap(MediaType& mediaType);

    void setType(const std::string& type);
    const std::string& getType() const;
    void setSubType(const std::string& subType);
    const std::string& getSubType() const;

    void setParameter(const std::string& name, const std::string& value);
    // NotFoundException with the name when absent.
    const std::string& getParameter(const std::string& name) const;
    bool hasParameter(const std::string& name) const;
    void removeParameter(const std::string& name);
    const NameValueCollection& parameters() const;

    // type "/" subtype, then "; name=value" per parameter in name order, the
    // value quoted when it holds more than letters, digits, '.', '_', '-'.
    std::string toString() const;

    // Type (and subtype) equal ignoring case; parameters never count.
    bool matches(const MediaType& mediaType) const;
    bool matches(const std::string& type, const std::string& subType) const;
    bool matches(const std::string& type) const;

    // Like matches(), with "*" on either side matching any type or subtype.
    bool matchesRange(const MediaType& mediaType) const;
    bool matchesRange(const std::string& type, const std::string& subType) const;
    bool matchesRange(const std::string& type) const;

private:
    void parse(const std::string& mediaType);

    std::string _type;
    std::string _subType;
    NameValueCollection _parameters;
};

} // namespace Net
} // namespace Kivo

#endif
