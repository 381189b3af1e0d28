#ifndef KIVO_NET_HTTPRESPONSE_H
#define KIVO_NET_HTTPRESPONSE_H

#include "kivo/net/httpmessage.h"
#include "kivo/timestamp.h"

#include <vector>

// The status codes with their standard reason phrases, one row each:
// X(suffix of the enumerator and of the reason constant, code, phrase).
#define KIVO_NET_HTTP_STATUS_TABLE(X)                                                                        \
    X(CONTINUE, 100, "Continue")                                                                             \
    X(SWITCHING_PROTOCOLS, 101, "Switching Protocols")                                                       \
    X(OK, 200, "OK")                                                                                         \
    X(CREATED, 201, "Created")                                                                               \
    X(ACCEPTED, 202, "Accepted")                                                                             \
    X(NON_AUTHORITATIVE_INFORMATION, 203, "Non-Authoritative Information")                                   \
    X(NO_CONTENT, 204, "No Content")                                                                         \
    X(RESET_CONTENT, 205, "Reset Content")                                                                   \
    X(PARTIAL_CONTENT, 206, "Partial Content")                                                               \
    X(MULTIPLE_CHOICES, 300, "Multiple Choices")                                                             \
    X(MOVED_PERMANENTLY, 301, "Moved Permanently")                                                           \
    X(FOUND, 302, "Found")                                                                                   \
    X(SEE_OTHER, 303, "See Other")                                                                           \
    X(NOT_MODIFIED, 304, "Not Modified")                                                                     \
    X(USE_PROXY, 305, "Use Proxy")                                                                           \
    X(TEMPORARY_REDIRECT, 307, "Temporary Redirect")                                                         \
    X(BAD_REQUEST, 400, "Bad Request")                                                                       \
    X(UNAUTHORIZED, 401, "Unauthorized")                                                                     \
    X(PAYMENT_REQUIRED, 402, "Payment Required")                                                             \
    X(FORBIDDEN, 403, "Forbidden")                                                                           \
    X(NOT_FOUND, 404, "Not Found")                                                                           \
    X(METHOD_NOT_ALLOWED, 405, "Method Not Allowed")                                                         \
    X(NOT_ACCEPTABLE, 406, "Not Acceptable")                                                                 \
    X(PROXY_AUTHENTICATION_REQUIRED, 407, "Proxy Authentication Required")                                   \
    X(REQUEST_TIME_OUT, 408, "Request Time-out")                                                             \
    X(CONFLICT, 409, "Conflict")                                                                             \
    X(GONE, 410, "Gone")                                                                                     \
    X(LENGTH_REQUIRED, 411, "Length Required")                                                               \
    X(PRECONDITION_FAILED, 412, "Precondition Failed")                                                       \
    X(REQUEST_ENTITY_TOO_LARGE, 413, "Request Entity Too Large")                                             \
    X(REQUEST_URI_TOO_LARGE, 414, "Request-URI Too Large")                                                   \
    X(UNSUPPORTED_MEDIA_TYPE, 415, "Unsupported Media Type")                                                 \
    X(REQUESTED_RANGE_NOT_SATISFIABLE, 416, "Requested Range Not Satisfiable")                               \
    X(EXPECTATION_FAILED, 417, "Expectation Failed")                                                         \
    X(REQUEST_HEADER_FIELDS_TOO_LARGE, 431, "Request Header Fields Too Large")                               \
    X(INTERNAL_SERVER_ERROR, 500, "Internal Server Error")                                                   \
    X(NOT_IMPLEMENTED, 501, "Not Implemented")                                                               \
    X(BAD_GATEWAY, 502, "Bad Gateway")                                                                       \
    X(SERVICE_UNAVAILABLE, 503, "Service Unavailable")                                                       \
    X(GATEWAY_TIME_OUT, 504, "Gateway Time-out")                                                             \
    X(VERSION_NOT_SUPPORTED, 505, "HTTP Version not supported")

namespace Kivo
{
namespace Net
{

class HTTPCookie;

// An HTTP response head: status code, reason phrase and header fields.
// Reading is bounded: a version of at most MAX_VERSION_LENGTH, a status of
// at most MAX_STATUS_LENGTH and a reason of at most MAX_REASON_LENGTH
// characters, then the header's own limits.
class HTTPResponse : public HTTPMessage
{
public:
    // Any int may be held, not only the enumerators.
    enum HTTPStatus : int
    {
#define KIVO_NET_HTTP_STATUS_ENUMERATOR(suffix, code, phrase) HTTP_##suffix = code,
        KIVO_NET_HTTP_STATUS_TABLE(KIVO_NET_HTTP_STATUS_ENUMERATOR)
#undef KIVO_NET_HTTP_STATUS_ENUMERATOR
    };

#define KIVO_NET_HTTP_REASON_CONSTANT(suffix, code, phrase) static const std::string HTTP_REASON_##suffix;
    KIVO_NET_HTTP_STATUS_TABLE(KIVO_NET_HTTP_REASON_CONSTANT)
#undef KIVO_NET_HTTP_REASON_CONSTANT
    // The phrase of every code without a standard one.
    static const std::string HTTP_REASON_UNKNOWN;

    static const std::string DATE;
    static const std::string SET_COOKIE;

    static constexpr std::size_t MAX_VERSION_LENGTH = 8;
    static constexpr std::size_t MAX_STATUS_LENGTH = 3;
    static constexpr std::size_t MAX_REASON_LENGTH = 512;

    // HTTP/1.0 200 OK unless given; the phrase defaults to the status's.
    HTTPResponse();
    explicit HTTPResponse(HTTPStatus status);
    HTTPResponse(HTTPStatus status, const std::string& reason);
    HTTPResponse(const std::string& version, HTTPStatus status);
    HTTPResponse(const std::string& version, HTTPStatus status, const std::string& reason);
    ~HTTPResponse() override;

    // Sets the status only; the phrase stays.
    void setStatus(HTTPStatus status);
    // SyntaxException when status is not a decimal number.
    void setStatus(const std::string& status);
    HTTPStatus getStatus() const;
    void setReason(const std::string& reason);
    const std::string& getReason() const;
    void setStatusAndReason(HTTPStatus status, const std::string& reason);
    void setStatusAndReason(HTTPStatus status);

    // The standard phrase, or "???".
    static const std::string& getReasonForStatus(HTTPStatus status);

    // Date in the HTTP date format, in GMT.
    void setDate(const Timestamp& dateTime);
    // NotFoundException when Date is absent, SyntaxException when it is in
    // no known format.
    Timestamp getDate() const;

    // Adds a Set-Cookie field; existing ones stay.
    void addCookie(const HTTPCookie& cookie);
    // The cookies of every Set-Cookie field, in order; cookies is cleared.
    void getCookies(std::vector<HTTPCookie>& cookies) const;

    // Status line, header fields, empty line. A version or reason holding
    // CR or LF throws MessageException.
    void write(std::ostream& ostr) const override;
    // NoMessageException when the stream holds nothing at all,
    // MessageException on a malformed head. A failed read leaves version,
    // status and reason unchanged.
    void read(std::istream& istr) override;
    // Reads the head from bytes in memory (what an HTTP session has
    // buffered) exactly as read() would take them from the session's header
    // stream, and moves begin past them. False, with nothing read or
    // changed, when the head goes on beyond end.
    bool readBuffered(const char*& begin, const char* end);

private:
    template <class LineSource, class FieldSource>
    void readFrom(LineSource& lineIn, FieldSource& fieldIn, MessageHeader& fields);

    HTTPStatus _status;
    std::string _reason;
};

} // namespace Net
} // namespace Kivo

#endif
