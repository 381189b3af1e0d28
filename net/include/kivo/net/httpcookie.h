#ifndef KIVO_NET_HTTPCOOKIE_H
#define KIVO_NET_HTTPCOOKIE_H

#include <string>

namespace Kivo
{
namespace Net
{

class NameValueCollection;

// One HTTP cookie. Version 0 writes the Netscape syntax, any other version
// the RFC 2109 syntax (as version 1). Name and value are written as stored:
// a value holding ';', ',' or a blank must go through escape() first.
class HTTPCookie
{
public:
    // The characters escape() encodes besides those a URI never holds.
    static const std::string RESERVED_CHARS;

    HTTPCookie();
    explicit HTTPCookie(const std::string& name);
    HTTPCookie(const std::string& name, const std::string& value);
    // Built from the parameters of a Set-Cookie field. A max-age or version
    // that is not a number, or an expires date in no known format, throws
    // SyntaxException.
    explicit HTTPCookie(const NameValueCollection& nvc);
    HTTPCookie(const HTTPCookie& cookie);
    ~HTTPCookie();

    HTTPCookie& operator=(const HTTPCookie& cookie);

    void setVersion(int version);
    int getVersion() const;
    void setName(const std::string& name);
    const std::string& getName() const;
    void setValue(const std::string& value);
    const std::string& getValue() const;
    void setComment(const std::string& comment);
    const std::string& getComment() const;
    void setDomain(const std::string& domain);
    const std::string& getDomain() const;
    void setPath(const std::string& path);
    const std::string& getPath() const;
    void setSecure(bool secure);
    bool getSecure() const;
    // Lifetime in seconds; negative: none given.
    void setMaxAge(int maxAge);
    int getMaxAge() const;
    void setHttpOnly(bool flag);
    bool getHttpOnly() const;

    // The text of a Set-Cookie field.
    std::string toString() const;

    static std::string escape(const std::string& str);
    // SyntaxException on a malformed percent escape.
    static std::string unescape(const std::string& str);

private:
    int _version;
    std::string _name;
    std::string _value;
    std::string _comment;
    std::string _domain;
    std::string _path;
    bool _secure;
    int _maxAge;
    bool _httpOnly;
};

} // namespace Net
} // namespace Kivo

#endif
