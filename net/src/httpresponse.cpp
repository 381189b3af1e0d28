/*
 * Keeps a response's status line and its Date and Set-Cookie fields, and moves the whole head to
 * and from text. The status table is expanded twice, once into the reason constants and once into
 * the switch that looks them up, so both cover the same codes. Reading from a stream and from a
 * buffer share one parser, readFrom, which sets the version, status and reason only once the head
 * is complete. Status and reason are separate members, and only some setters change both.
 */
#include "kivo/net/httpresponse.h"

#include "httpbufferedhead.h"
#include "httpheadreader.h"
#include "kivo/ascii.h"
#include "kivo/datetimeformat.h"
#include "kivo/datetimeformatter.h"
#include "kivo/datetimeparser.h"
#include "kivo/net/httpcookie.h"
#include "kivo/net/netexception.h"
#include "kivo/numberparser.h"
#include "kivo/stringfunctions.h"

namespace Kivo
{
namespace Net
{

#define KIVO_NET_HTTP_REASON_DEFINITION(suffix, code, phrase)                                                \
    const std::string HTTPResponse::HTTP_REASON_##suffix = phrase;
// Each row of the table becomes one constant: the suffix OK, for instance, defines HTTP_REASON_OK.
KIVO_NET_HTTP_STATUS_TABLE(KIVO_NET_HTTP_REASON_DEFINITION)
#undef KIVO_NET_HTTP_REASON_DEFINITION
const std::string HTTPResponse::HTTP_REASON_UNKNOWN = "???";
const std::string HTTPResponse::DATE = "Date";
const std::string HTTPResponse::SET_COOKIE = "Set-Cookie";

namespace
{

// Where the first semicolon outside double quotes stands, or the end.
std::string::const_iterator endOfFirstPair(const std::string& field)
{
    // In a="x;y"; Path=/ the first semicolon is inside quotes, so the second one is returned. A
    // quote left open makes the whole field the first pair.
    bool quoted = false;
    for (auto it = field.begin(); it != field.end(); ++it)
    {
        // An escaped quote must not close the quoted text, so the character after a backslash is
        // skipped; the end check keeps the iterator from passing the end.
        if (quoted && *it == '\\' && it + 1 != field.end())
            ++it;
        else if (*it == '"')
            quoted = !quoted;
        else if (*it == ';' && !quoted)
            return it;
    }
    return field.end();
}

} // namespace

HTTPResponse::HTTPResponse() : HTTPResponse(HTTP_1_0, HTTP_OK) {}

HTTPResponse::HTTPResponse(HTTPStatus status) : HTTPResponse(HTTP_1_0, status) {}

HTTPResponse::HTTPResponse(HTTPStatus status, const std::string& reason)
    : HTTPResponse(HTTP_1_0, status, reason)
{
}

HTTPResponse::HTTPResponse(const std::string& version, HTTPStatus status)
    : HTTPResponse(version, status, getReasonForStatus(status))
{
}

// The constructors above all end here; those given no version use HTTP_1_0.
HTTPResponse::HTTPResponse(const std::string& version, HTTPStatus status, const std::string& reason)
    : HTTPMessage(version), _status(status), _reason(reason)
{
}

HTTPResponse::~HTTPResponse() = default;

void HTTPResponse::setStatus(HTTPStatus status)
{
    // The reason stays as it was; setStatusAndReason changes both together.
    _status = status;
}

void HTTPResponse::setStatus(const std::string& status)
{
    // The number is not compared with the table, so a code without a constant is kept as it is.
    _status = static_cast<HTTPStatus>(NumberParser::parse(status));
}

HTTPResponse::HTTPStatus HTTPResponse::getStatus() const
{
    return _status;
}

void HTTPResponse::setReason(const std::string& reason)
{
    _reason = reason;
}

const std::string& HTTPResponse::getReason() const
{
    return _reason;
}

void HTTPResponse::setStatusAndReason(HTTPStatus status, const std::string& reason)
{
    _status = status;
    _reason = reason;
}

void HTTPResponse::setStatusAndReason(HTTPStatus status)
{
    setStatusAndReason(status, getReasonForStatus(status));
}

const std::string& HTTPResponse::getReasonForStatus(HTTPStatus status)
{
    switch (status)
    {
#define KIVO_NET_HTTP_REASON_CASE(suffix, code, phrase)                                                      \
    case HTTP_##suffix:                                                                                      \
        return HTTP_REASON_##suffix;
        KIVO_NET_HTTP_STATUS_TABLE(KIVO_NET_HTTP_REASON_CASE)
#undef KIVO_NET_HTTP_REASON_CASE
    }
    // The switch has no default, so a code outside the table arrives here. The reference returned
    // is to a static string in every case and outlives the response.
    return HTTP_REASON_UNKNOWN;
}

void HTTPResponse::setDate(const Timestamp& dateTime)
{
    set(DATE, DateTimeFormatter::format(dateTime, DateTimeFormat::HTTP_FORMAT, DateTimeFormatter::UTC));
}

Timestamp HTTPResponse::getDate() const
{
    // The parser needs somewhere to put the zone offset; it is not used afterwards, as HTTP dates
    // are in GMT.
    int tzd;
    return DateTimeParser::parse(get(DATE), tzd).timestamp();
}

void HTTPResponse::addCookie(const HTTPCookie& cookie)
{
    // Added, not set: each cookie has a field of its own, which getCookies reads one at a time.
    add(SET_COOKIE, cookie.toString());
}

void HTTPResponse::getCookies(std::vector<HTTPCookie>& cookies) const
{
    cookies.clear();
    // Relies on fields of the same name standing next to each other, whatever their case: the walk
    // ends at the first other name.
    for (auto it = find(SET_COOKIE); it != end() && icompare(it->first, SET_COOKIE) == 0; ++it)
    {
        // The first pair of the field is the cookie itself, whatever its
        // name; only the pairs after it are attributes. Sorted by name they
        // could no longer be told apart.
        const std::string& field = it->second;
        const std::string::const_iterator firstEnd = endOfFirstPair(field);
        NameValueCollection first;
        splitParameters(field.begin(), firstEnd, first);
        NameValueCollection attributes;
        // This part starts at the semicolon itself, or is empty without one. From id=7; Path=/ the
        // first part gives id and 7, and this one gives Path.
        splitParameters(firstEnd, field.end(), attributes);
        HTTPCookie cookie(attributes);
        // With an empty first pair the cookie is still returned, built from its attributes alone.
        if (!first.empty())
        {
            cookie.setName(first.begin()->first);
            cookie.setValue(first.begin()->second);
        }
        cookies.push_back(cookie);
    }
}

void HTTPResponse::write(std::ostream& ostr) const
{
    // A line break in either string would end the status line early, and the rest would be read as
    // a field.
    checkNoLineBreak(getVersion(), "HTTP version");
    checkNoLineBreak(_reason, "reason phrase");
    // Nothing is written unless the whole head can be.
    checkFields();
    writeHead(ostr, getVersion() + " " + std::to_string(static_cast<int>(_status)) + " " + _reason);
}

void HTTPResponse::read(std::istream& istr)
{
    // Both sources draw on the same stream in turn, one for the status line and the closing empty
    // line, the other for the fields.
    HeadReader::IstreamSource lineIn(istr);
    HeadReader::StreambufSource fieldIn(istr);
    readFrom(lineIn, fieldIn, *this);
}

bool HTTPResponse::readBuffered(const char*& begin, const char* end)
{
    // The parser fills the collection it is handed as fields, while the status line goes to this
    // object.
    return HeadReader::readBufferedHead(*this, begin, end,
                                        [this](HeadReader::BufferSource& in, MessageHeader& fields)
                                        { readFrom(in, in, fields); });
}

template <class LineSource, class FieldSource>
void HTTPResponse::readFrom(LineSource& lineIn, FieldSource& fieldIn, MessageHeader& fields)
{
    using HeadReader::END;
    // Collected in locals, so that a head that fails or runs out leaves the members alone.
    std::string version;
    std::string status;
    std::string reason;
    int ch = lineIn.get();
    // Nothing at all means no further message, which callers can tell from a broken one; blanks
    // followed by the end are an error.
    if (ch == END)
        throw NoMessageException();
    ch = HeadReader::skipSpace(lineIn, ch);
    if (ch == END)
        throw MessageException("No HTTP response header");
    ch = HeadReader::readWord(lineIn, ch, version, MAX_VERSION_LENGTH, "Invalid HTTP version string");
    checkVersion(version);
    ch = HeadReader::skipSpace(lineIn, ch);
    ch = HeadReader::readWord(lineIn, ch, status, MAX_STATUS_LENGTH, "Invalid HTTP status code");
    // Only blanks within the line are skipped. After "204" and CR LF the reason is therefore
    // empty, and the first field is not taken for it.
    while (ch == ' ' || ch == '\t' || ch == '\v' || ch == '\f')
        ch = lineIn.get();
    while (ch != END && ch != '\r' && ch != '\n' && reason.size() < MAX_REASON_LENGTH)
    {
        reason += static_cast<char>(ch);
        ch = lineIn.get();
    }
    // A visible character here means the loop stopped at the length limit and not at the end of
    // the line.
    if (!Ascii::isSpace(ch))
        throw MessageException("HTTP reason string too long");
    // Takes the LF after the CR, so that the fields start on their own line.
    if (ch == '\r')
        lineIn.get();
    HeadReader::readFields(fieldIn, fields);
    HeadReader::readEmptyLine(lineIn);
    if (HeadReader::ranOut(lineIn))
        return;
    // Parsed before any member is set, so a failure here changes none of them.
    const int code = NumberParser::parse(status);
    setVersion(version);
    _status = static_cast<HTTPStatus>(code);
    _reason.swap(reason);
}

} // namespace Net
} // namespace Kivo
