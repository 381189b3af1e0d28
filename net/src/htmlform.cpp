/*
 * Moves form fields between HTTP requests and a name/value collection, in URL encoding or as
 * multipart data. Loading takes the fields from the body or from the URI's query, depending on the
 * request method, and ends in readUrl() or readMultipart(). Sending takes two steps:
 * prepareSubmit() sets the headers, or the query, and write() then produces the body. _encoding
 * chooses the format, and _boundary carries the multipart delimiter from the headers to the reader
 * or writer, so prepareSubmit() has to run before the write() that takes no boundary if header and
 * body are to agree.
 */
#include "kivo/net/htmlform.h"

#include "kivo/bugcheck.h"
#include "kivo/countingstream.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/messageheader.h"
#include "kivo/net/multipartreader.h"
#include "kivo/net/multipartwriter.h"
#include "kivo/net/netexception.h"
#include "kivo/net/nullparthandler.h"
#include "kivo/net/partsource.h"
#include "kivo/nullstream.h"
#include "kivo/streamcopier.h"
#include "kivo/uri.h"

#include <sstream>

namespace Kivo
{
namespace Net
{

const std::string HTMLForm::ENCODING_URL = "application/x-www-form-urlencoded";
const std::string HTMLForm::ENCODING_MULTIPART = "multipart/form-data";

namespace
{

constexpr int eof = std::char_traits<char>::eof();

const std::string CONTENT_DISPOSITION = "Content-Disposition";

// Characters the URL encoding must escape in names and values besides those
// a URI never holds.
const std::string URL_RESERVED = "=&+;";

// Both load() and prepareSubmit() ask this, so reading and sending look for the fields in the same
// place. The comparison is case-sensitive.
bool isBodyMethod(const std::string& method)
{
    return method == HTTPRequest::HTTP_POST || method == HTTPRequest::HTTP_PUT;
}

std::string decoded(const std::string& text)
{
    std::string result;
    URI::decode(text, result);
    return result;
}

} // namespace

HTMLForm::HTMLForm() : HTMLForm(ENCODING_URL) {}

HTMLForm::HTMLForm(const std::string& encoding)
    : _fieldLimit(DEFAULT_FIELD_LIMIT), _valueLengthLimit(DEFAULT_VALUE_LENGTH_LIMIT), _encoding(encoding)
{
}

HTMLForm::HTMLForm(const HTTPRequest& request) : HTMLForm(std::string())
{
    load(request);
}

HTMLForm::HTMLForm(const HTTPRequest& request, std::istream& requestBody) : HTMLForm(std::string())
{
    load(request, requestBody);
}

HTMLForm::HTMLForm(const HTTPRequest& request, std::istream& requestBody, PartHandler& handler)
    : HTMLForm(std::string())
{
    load(request, requestBody, handler);
}

HTMLForm::~HTMLForm() = default;

void HTMLForm::setEncoding(const std::string& encoding)
{
    _encoding = encoding;
}

const std::string& HTMLForm::getEncoding() const
{
    return _encoding;
}

void HTMLForm::addPart(const std::string& name, PartSource* pSource)
{
    KIVO_ASSERT_NOT_NULL(pSource);
    // The form owns the source from here on and deletes it with the part, so the caller must not
    // delete it.
    _parts.push_back(Part{name, std::unique_ptr<PartSource>(pSource)});
}

void HTMLForm::load(const HTTPRequest& request, std::istream& requestBody, PartHandler& handler)
{
    clear();
    if (isBodyMethod(request.getMethod()))
    {
        std::string mediaType;
        NameValueCollection parameters;
        // Only the bare media type goes into _encoding, because the comparisons with the constants
        // are exact: "multipart/form-data; boundary=abc" is split into "multipart/form-data" and
        // the parameter boundary with the value abc.
        MessageHeader::splitParameters(request.getContentType(), mediaType, parameters);
        _encoding = mediaType;
        if (_encoding == ENCODING_MULTIPART)
        {
            _boundary = parameters.get("boundary");
            readMultipart(requestBody, handler);
        }
        else
        {
            // A body of any other media type is read as URL-encoded too.
            readUrl(requestBody);
        }
    }
    else
    {
        // The query must still be escaped here, since readUrl() decodes after splitting; a %26
        // decoded earlier would pass for a separator.
        read(URI(request.getURI()).getRawQuery());
    }
}

void HTMLForm::load(const HTTPRequest& request, std::istream& requestBody)
{
    NullPartHandler handler;
    load(request, requestBody, handler);
}

void HTMLForm::load(const HTTPRequest& request)
{
    NullPartHandler handler;
    // A POST or PUT loaded this way has no body bytes to read; this overload serves requests whose
    // fields are in the URI.
    NullInputStream noBody;
    load(request, noBody, handler);
}

void HTMLForm::read(std::istream& istr, PartHandler& handler)
{
    // The multipart branch uses the boundary already in _boundary; nothing here sets it.
    if (_encoding == ENCODING_URL)
        readUrl(istr);
    else
        readMultipart(istr, handler);
}

void HTMLForm::read(std::istream& istr)
{
    readUrl(istr);
}

void HTMLForm::read(const std::string& queryString)
{
    std::istringstream istr(queryString);
    readUrl(istr);
}

void HTMLForm::prepareSubmit(HTTPRequest& request)
{
    if (isBodyMethod(request.getMethod()))
    {
        if (_encoding == ENCODING_URL)
        {
            request.setContentType(_encoding);
            request.setChunkedTransferEncoding(false);
            // A first pass into a stream that only counts gives the exact body length. The fields
            // must not change between this call and write(), or Content-Length would no longer
            // match the body.
            CountingOutputStream counter;
            writeUrl(counter);
            request.setContentLength(counter.chars());
        }
        else
        {
            // Each call makes a new boundary, announces it in the header and keeps it for write().
            _boundary = MultipartWriter::createBoundary();
            request.setContentType(_encoding + "; boundary=\"" + _boundary + "\"");
        }
        if (request.getVersion() == HTTPRequest::HTTP_1_0)
        {
            // Without a length the body of an HTTP/1.0 request ends when the
            // connection closes.
            request.setKeepAlive(false);
            // Chunked transfer coding came with HTTP/1.1, so a 1.0 peer could not read it.
            request.setChunkedTransferEncoding(false);
        }
        else if (_encoding != ENCODING_URL)
        {
            // The length of a multipart body is not computed, so the chunks mark where it ends.
            request.setChunkedTransferEncoding(true);
        }
    }
    else
    {
        std::ostringstream query;
        writeUrl(query);
        // Every call appends a query to the URI, so a request is to be prepared only once.
        request.setURI(request.getURI() + "?" + query.str());
    }
}

void HTMLForm::write(std::ostream& ostr, const std::string& boundary)
{
    if (_encoding == ENCODING_URL)
    {
        writeUrl(ostr);
    }
    else
    {
        // This replaces a boundary made by prepareSubmit(), so the caller must pass the one its
        // Content-Type header names.
        _boundary = boundary;
        writeMultipart(ostr);
    }
}

void HTMLForm::write(std::ostream& ostr)
{
    if (_encoding == ENCODING_URL)
        writeUrl(ostr);
    else
        writeMultipart(ostr);
}

const std::string& HTMLForm::boundary() const
{
    return _boundary;
}

int HTMLForm::getFieldLimit() const
{
    return _fieldLimit;
}

void HTMLForm::setFieldLimit(int limit)
{
    KIVO_ASSERT(limit >= 0);
    _fieldLimit = limit;
}

int HTMLForm::getValueLengthLimit() const
{
    return _valueLengthLimit;
}

void HTMLForm::setValueLengthLimit(int limit)
{
    KIVO_ASSERT(limit >= 0);
    _valueLengthLimit = limit;
}

void HTMLForm::checkFieldLimit(int fields) const
{
    // The count is of fields already read, and the check comes before the next one: with a limit
    // of 2 it passes at 0 and 1 and throws when a third field begins. A limit of 0 means no limit.
    if (_fieldLimit > 0 && fields == _fieldLimit)
        throw HTMLFormException("Too many form fields");
}

void HTMLForm::appendBounded(std::string& text, int ch, const char* what) const
{
    // Checked before appending, so a text may reach the limit but not pass it. For URL-encoded
    // input the escaped form counts: %41 takes three characters of the limit. A limit of 0 turns
    // the check off.
    if (_valueLengthLimit > 0 && text.size() >= static_cast<std::size_t>(_valueLengthLimit))
        throw HTMLFormException(std::string("Form field ") + what + " too long");
    text += static_cast<char>(ch);
}

void HTMLForm::readUrl(std::istream& istr)
{
    // The fields go in together, also those read before a failure: a form
    // without a field limit may hold many, whose names come in any order.
    Entries read;
    try
    {
        int fields = 0;
        int ch = istr.get();
        // On each turn ch holds the first unread character. From "a+b=1%2B2&c" come the field "a
        // b" with "1+2" and the field "c" with an empty value. A trailing '&' adds nothing, while
        // "a&&b" yields a field with an empty name in between.
        while (ch != eof)
        {
            checkFieldLimit(fields);
            std::string name;
            std::string value;
            for (; ch != eof && ch != '=' && ch != '&'; ch = istr.get())
                appendBounded(name, ch == '+' ? ' ' : ch, "name");
            if (ch == '=')
            {
                // Only '&' ends a value, so "a=b=c" gives the value "b=c".
                for (ch = istr.get(); ch != eof && ch != '&'; ch = istr.get())
                    appendBounded(value, ch == '+' ? ' ' : ch, "value");
            }
            // Decoding waits until the pair is split and '+' has become a blank, so that escaped
            // separators and an escaped plus survive as data.
            read.emplace_back(decoded(name), decoded(value));
            ++fields;
            if (ch == '&')
                ch = istr.get();
        }
    }
    catch (...)
    {
        addAll(std::move(read));
        throw;
    }
    addAll(std::move(read));
}

void HTMLForm::readMultipart(std::istream& istr, PartHandler& handler)
{
    int fields = 0;
    MultipartReader reader(istr, _boundary);
    while (reader.hasNextPart())
    {
        // File parts count towards the limit as well as plain fields.
        checkFieldLimit(fields);
        MessageHeader header;
        reader.nextPart(header);
        std::string disposition;
        NameValueCollection parameters;
        if (header.has(CONTENT_DISPOSITION))
            MessageHeader::splitParameters(header.get(CONTENT_DISPOSITION), disposition, parameters);
        std::istream& part = reader.stream();
        // A file name sends the part to the handler; without one its body becomes a field value.
        if (parameters.has("filename"))
        {
            handler.handlePart(header, part);
            // Whatever the handler left must go, or the next part's header
            // would be read from the middle of this body.
            NullOutputStream discard;
            StreamCopier::copyStream(part, discard, 8192);
        }
        else
        {
            const std::string& name = parameters.get("name");
            std::string value;
            // The bytes are stored as they come, since multipart values carry no percent or plus
            // encoding.
            for (int ch = part.get(); ch != eof; ch = part.get())
                appendBounded(value, ch, "value");
            add(name, value);
        }
        ++fields;
    }
}

// Writes the fields only; sources added with addPart() are left out. Since '+' and '&' are among
// the reserved characters, a="1+2" and b="x&y" become "a=1%2B2&b=x%26y", which readUrl() turns
// back into the same pairs.
void HTMLForm::writeUrl(std::ostream& ostr)
{
    bool first = true;
    for (const auto& field : *this)
    {
        std::string pair;
        if (!first)
            pair += '&';
        first = false;
        URI::encode(field.first, URL_RESERVED, pair);
        pair += '=';
        URI::encode(field.second, URL_RESERVED, pair);
        ostr << pair;
    }
}

namespace
{

// A name or file name within the quotes of a Content-Disposition field:
// '"', CR and LF are written %22, %0D and %0A (RFC 7578 §4.2, as browsers
// write them), so that none can end the parameter, or the header line, and
// add fields or parts of the sender's choosing.
std::string quotedDispositionValue(const std::string& value)
{
    std::string result("\"");
    for (char ch : value)
    {
        switch (ch)
        {
        case '"':
            result += "%22";
            break;
        case '\r':
            result += "%0D";
            break;
        case '\n':
            result += "%0A";
            break;
        default:
            result += ch;
        }
    }
    return result += '"';
}

} // namespace

void HTMLForm::writeMultipart(std::ostream& ostr)
{
    MultipartWriter writer(ostr, _boundary);
    for (const auto& field : *this)
    {
        MessageHeader header;
        header.set(CONTENT_DISPOSITION, "form-data; name=" + quotedDispositionValue(field.first));
        writer.nextPart(header);
        ostr << field.second;
    }
    for (const auto& part : _parts)
    {
        // The source's own headers come first, and the two set below then take precedence over any
        // of the same name.
        MessageHeader header(part.pSource->headers());
        std::string disposition = "form-data; name=" + quotedDispositionValue(part.name);
        const std::string& filename = part.pSource->filename();
        if (!filename.empty())
            disposition += "; filename=" + quotedDispositionValue(filename);
        header.set(CONTENT_DISPOSITION, disposition);
        header.set(HTTPRequest::CONTENT_TYPE, part.pSource->mediaType());
        writer.nextPart(header);
        StreamCopier::copyStream(part.pSource->stream(), ostr, 8192);
    }
    writer.close();
    // Keeps the delimiter the writer used, so that boundary() tells what stands in the output.
    _boundary = writer.boundary();
}

} // namespace Net
} // namespace Kivo
