/*
 * Holds the request line of an HTTP request and reads and writes its whole head. Method and URI
 * are members here, while the version and the header fields come from the base classes. Host,
 * cookies and credentials have no members of their own: their accessors work on the header fields
 * directly, so the two cannot disagree. Both ways of reading, from a stream and from a buffer,
 * meet in readFrom, and write checks the parts before it sends them out.
 */
#include "kivo/net/httprequest.h"

#include "httpbufferedhead.h"
#include "httpheadreader.h"
#include "kivo/ascii.h"
#include "kivo/net/netexception.h"
#include "kivo/numberformatter.h"

#include <utility>

namespace Kivo
{
namespace Net
{

const std::string HTTPRequest::HTTP_GET = "GET";
const std::string HTTPRequest::HTTP_HEAD = "HEAD";
const std::string HTTPRequest::HTTP_PUT = "PUT";
const std::string HTTPRequest::HTTP_POST = "POST";
const std::string HTTPRequest::HTTP_OPTIONS = "OPTIONS";
const std::string HTTPRequest::HTTP_DELETE = "DELETE";
const std::string HTTPRequest::HTTP_TRACE = "TRACE";
const std::string HTTPRequest::HTTP_CONNECT = "CONNECT";
const std::string HTTPRequest::HOST = "Host";
const std::string HTTPRequest::COOKIE = "Cookie";
const std::string HTTPRequest::AUTHORIZATION = "Authorization";
const std::string HTTPRequest::PROXY_AUTHORIZATION = "Proxy-Authorization";

// The base's default constructor sets HTTP/1.0, so a request meant for 1.1 has to be given its
// version.
HTTPRequest::HTTPRequest() : _method(HTTP_GET), _uri("/") {}

HTTPRequest::HTTPRequest(const std::string& version) : HTTPMessage(version), _method(HTTP_GET), _uri("/") {}

HTTPRequest::HTTPRequest(const std::string& method, const std::string& uri) : _method(method), _uri(uri) {}

HTTPRequest::HTTPRequest(const std::string& method, const std::string& uri, const std::string& version)
    : HTTPMessage(version), _method(method), _uri(uri)
{
}

HTTPRequest::~HTTPRequest() = default;

void HTTPRequest::setMethod(const std::string& method)
{
    _method = method;
}

const std::string& HTTPRequest::getMethod() const
{
    return _method;
}

void HTTPRequest::setURI(const std::string& uri)
{
    _uri = uri;
}

const std::string& HTTPRequest::getURI() const
{
    return _uri;
}

void HTTPRequest::setHost(const std::string& host)
{
    set(HOST, host);
}

// Ports 80 and 443 are left out whatever the scheme, which is not known here: "example.org" with
// 8080 gives "example.org:8080", with 443 just "example.org".
void HTTPRequest::setHost(const std::string& host, UInt16 port)
{
    std::string value(host);
    if (port != 80 && port != 443)
    {
        value += ':';
        NumberFormatter::append(value, static_cast<unsigned>(port));
    }
    setHost(value);
}

const std::string& HTTPRequest::getHost() const
{
    return get(HOST);
}

void HTTPRequest::setCookies(const NameValueCollection& cookies)
{
    std::string cookie;
    for (const auto& pair : cookies)
    {
        // Even a pair with empty name and value leaves "=" behind, so an empty string here means
        // the first pair. The pairs a=1 and b=2 become "a=1; b=2"; names and values go in
        // unescaped.
        if (!cookie.empty())
            cookie.append("; ");
        cookie.append(pair.first).append("=").append(pair.second);
    }
    add(COOKIE, cookie);
}

void HTTPRequest::getCookies(NameValueCollection& cookies) const
{
    // Goes through every Cookie field, so cookies spread over several fields end up in one
    // collection.
    collectParameters(COOKIE, cookies);
}

// Tells only that the field is present, which is enough to keep getCredentials from throwing
// NotAuthenticatedException; the value may still be empty.
bool HTTPRequest::hasCredentials() const
{
    return has(AUTHORIZATION);
}

void HTTPRequest::getCredentials(std::string& scheme, std::string& authInfo) const
{
    getCredentials(AUTHORIZATION, scheme, authInfo);
}

void HTTPRequest::setCredentials(const std::string& scheme, const std::string& authInfo)
{
    setCredentials(AUTHORIZATION, scheme, authInfo);
}

bool HTTPRequest::hasProxyCredentials() const
{
    return has(PROXY_AUTHORIZATION);
}

void HTTPRequest::getProxyCredentials(std::string& scheme, std::string& authInfo) const
{
    getCredentials(PROXY_AUTHORIZATION, scheme, authInfo);
}

void HTTPRequest::setProxyCredentials(const std::string& scheme, const std::string& authInfo)
{
    setCredentials(PROXY_AUTHORIZATION, scheme, authInfo);
}

void HTTPRequest::getCredentials(const std::string& header, std::string& scheme, std::string& authInfo) const
{
    // Cleared before the lookup, so the caller holds no stale credentials when the throw below
    // happens.
    scheme.clear();
    authInfo.clear();
    const auto field = find(header);
    if (field == end())
        throw NotAuthenticatedException();
    const std::string& value = field->second;
    auto it = value.begin();
    const auto endIt = value.end();
    while (it != endIt && Ascii::isSpace(*it))
        ++it;
    // The scheme ends at the first space and the rest is kept whole, inner and trailing spaces
    // included: "Digest a=1, b=2" gives "Digest" and "a=1, b=2". A value without a space leaves
    // authInfo empty.
    while (it != endIt && !Ascii::isSpace(*it))
        scheme += *it++;
    while (it != endIt && Ascii::isSpace(*it))
        ++it;
    authInfo.assign(it, endIt);
}

void HTTPRequest::setCredentials(const std::string& header, const std::string& scheme,
                                 const std::string& authInfo)
{
    set(header, scheme + " " + authInfo);
}

void HTTPRequest::write(std::ostream& ostr) const
{
    // A line break in one of these would end the request line early and make the remainder look
    // like a header field.
    checkNoLineBreak(_method, "request method");
    checkNoLineBreak(_uri, "request URI");
    checkNoLineBreak(getVersion(), "HTTP version");
    // Nothing is written unless the whole head can be.
    checkFields();
    writeHead(ostr, _method + " " + _uri + " " + getVersion());
}

void HTTPRequest::read(std::istream& istr)
{
    HeadReader::IstreamSource lineIn(istr);
    HeadReader::StreambufSource fieldIn(istr);
    // Fields go straight into this request as they are read, while method, URI and version wait
    // until the head is complete.
    readFrom(lineIn, fieldIn, *this);
}

bool HTTPRequest::readBuffered(const char*& begin, const char* end)
{
    // One buffer source serves both the request line and the fields, which go into the header that
    // readBufferedHead hands to the lambda.
    return HeadReader::readBufferedHead(*this, begin, end,
                                        [this](HeadReader::BufferSource& in, MessageHeader& fields)
                                        { readFrom(in, in, fields); });
}

namespace
{

// The thread's strings of request URIs (first).
struct URIUse;

} // namespace

template <class LineSource, class FieldSource>
void HTTPRequest::readFrom(LineSource& lineIn, FieldSource& fieldIn, MessageHeader& fields)
{
    std::string method;
    std::string version;
    // The request's URI changes only once the head is read; it goes through
    // the thread's string, whose storage serves the next request, so that a
    // long one does not allocate for each, and assign() reuses the
    // request's own.
    HeadReader::ThreadText<URIUse> text;
    std::string& uri = text.first();
    // The string may still hold the URI of an earlier request on this thread.
    uri.clear();
    HeadReader::readRequest(lineIn, fieldIn, method, uri, version, fields, MAX_METHOD_LENGTH, MAX_URI_LENGTH,
                            MAX_VERSION_LENGTH, &checkVersion);
    // With the input used up before the head was complete, method, URI and version keep their old
    // values.
    if (HeadReader::ranOut(lineIn))
        return;
    // Copied, not moved, since a move could give away the storage the thread's string is there to
    // keep.
    _uri.assign(uri);
    // A server's request read anew most often repeats the method.
    if (_method != method)
        _method = std::move(method);
    setVersion(version);
}

} // namespace Net
} // namespace Kivo
