#ifndef KIVO_NET_HTTPREQUEST_H
#define KIVO_NET_HTTPREQUEST_H

#include "kivo/net/httpmessage.h"

namespace Kivo
{
namespace Net
{

// An HTTP request head: method, request target (kept exactly as on the
// request line, neither decoded nor checked) and header fields. Reading is
// bounded: a method of at most MAX_METHOD_LENGTH, a URI of at most
// MAX_URI_LENGTH and a version of at most MAX_VERSION_LENGTH characters,
// then the header's own limits.
class HTTPRequest : public HTTPMessage
{
public:
    static const std::string HTTP_GET;
    static const std::string HTTP_HEAD;
    static const std::string HTTP_PUT;
    static const std::string HTTP_POST;
    static const std::string HTTP_OPTIONS;
    static const std::string HTTP_DELETE;
    static const std::string HTTP_TRACE;
    static const std::string HTTP_CONNECT;
    static const std::string HOST;
    static const std::string COOKIE;
    static const std::string AUTHORIZATION;
    static const std::string PROXY_AUTHORIZATION;

    static constexpr std::size_t MAX_METHOD_LENGTH = 32;
    static constexpr std::size_t MAX_URI_LENGTH = 4096;
    static constexpr std::size_t MAX_VERSION_LENGTH = 8;

    // GET / HTTP/1.0 unless given.
    HTTPRequest();
    explicit HTTPRequest(const std::string& version);
    HTTPRequest(const std::string& method, const std::string& uri);
    HTTPRequest(const std::string& method, const std::string& uri, const std::string& version);
    ~HTTPRequest() override;

    void setMethod(const std::string& method);
    const std::string& getMethod() const;
    void setURI(const std::string& uri);
    const std::string& getURI() const;

    void setHost(const std::string& host);
    // The port is appended as ":port" unless it is 80 or 443.
    void setHost(const std::string& host, UInt16 port);
    // NotFoundException when Host is absent.
    const std::string& getHost() const;

    // Adds one Cookie field "name=value; name=value" (values as they are).
    void setCookies(const NameValueCollection& cookies);
    // Adds the pairs of every Cookie field to cookies.
    void getCookies(NameValueCollection& cookies) const;

    bool hasCredentials() const;
    // Splits Authorization into scheme and information;
    // NotAuthenticatedException when it is absent.
    void getCredentials(std::string& scheme, std::string& authInfo) const;
    void setCredentials(const std::string& scheme, const std::string& authInfo);
    bool hasProxyCredentials() const;
    void getProxyCredentials(std::string& scheme, std::string& authInfo) const;
    void setProxyCredentials(const std::string& scheme, const std::string& authInfo);

    // Request line, header fields, empty line. A method, URI or version
    // holding CR or LF throws MessageException.
    void write(std::ostream& ostr) const override;
    // NoMessageException when the stream holds nothing at all,
    // MessageException on a malformed head. A failed read leaves method,
    // URI and version unchanged.
    void read(std::istream& istr) override;
    // Reads the head from bytes in memory (what an HTTP session has
    // buffered) exactly as read() would take them from the session's header
    // stream, and moves begin past them. False, with nothing read or
    // changed, when the head goes on beyond end.
    bool readBuffered(const char*& begin, const char* end);

protected:
    void getCredentials(const std::string& header, std::string& scheme, std::string& authInfo) const;
    void setCredentials(const std::string& header, const std::string& scheme, const std::string& authInfo);

private:
    template <class LineSource, class FieldSource>
    void readFrom(LineSource& lineIn, FieldSource& fieldIn, MessageHeader& fields);

    std::string _method;
    std::string _uri;
};

} // namespace Net
} // namespace Kivo

#endif
