#include "kivo/net/httpmessage.h"

#include "httpheadreader.h"

#include "kivo/ascii.h"
#include "kivo/net/mediatype.h"
#include "kivo/net/netexception.h"
#include "kivo/numberparser.h"
#include "kivo/stringfunctions.h"

#include <charconv>

namespace Kivo
{
namespace Net
{

const std::string HTTPMessage::HTTP_1_0 = "HTTP/1.0";
const std::string HTTPMessage::HTTP_1_1 = "HTTP/1.1";
const std::string HTTPMessage::IDENTITY_TRANSFER_ENCODING = "identity";
const std::string HTTPMessage::CHUNKED_TRANSFER_ENCODING = "chunked";
const std::string HTTPMessage::CONTENT_LENGTH = "Content-Length";
const std::string HTTPMessage::CONTENT_TYPE = "Content-Type";
const std::string HTTPMessage::TRANSFER_ENCODING = "Transfer-Encoding";
const std::string HTTPMessage::CONNECTION = "Connection";
const std::string HTTPMessage::CONNECTION_KEEP_ALIVE = "Keep-Alive";
const std::string HTTPMessage::CONNECTION_CLOSE = "Close";

namespace
{

const std::string EMPTY;

} // namespace

HTTPMessage::HTTPMessage() : _version(HTTP_1_0) {}

HTTPMessage::HTTPMessage(const std::string& version) : _version(version) {}

HTTPMessage::~HTTPMessage() = default;

void HTTPMessage::setVersion(const std::string& version)
{
    // Most often the version it has already: a server's reused messages.
    if (_version != version)
        _version = version;
}

const std::string& HTTPMessage::getVersion() const
{
    return _version;
}

void HTTPMessage::setContentLength(std::streamsize length)
{
    setContentLength64(length);
}

void HTTPMessage::setContentLength64(Int64 length)
{
    if (length == UNKNOWN_CONTENT_LENGTH)
    {
        erase(CONTENT_LENGTH);
        return;
    }
    // A length of up to 15 digits (any real body) fits in the string itself.
    char text[24];
    const std::to_chars_result formatted = std::to_chars(text, text + sizeof(text), length);
    set(CONTENT_LENGTH, std::string(text, formatted.ptr));
}

std::streamsize HTTPMessage::getContentLength() const
{
    return static_cast<std::streamsize>(getContentLength64());
}

Int64 HTTPMessage::getContentLength64() const
{
    const std::string& length = get(CONTENT_LENGTH, EMPTY);
    return length.empty() ? UNKNOWN_CONTENT_LENGTH : NumberParser::parse64(length);
}

void HTTPMessage::setTransferEncoding(const std::string& transferEncoding)
{
    if (icompare(transferEncoding, IDENTITY_TRANSFER_ENCODING) == 0)
        erase(TRANSFER_ENCODING);
    else
        set(TRANSFER_ENCODING, transferEncoding);
}

const std::string& HTTPMessage::getTransferEncoding() const
{
    return get(TRANSFER_ENCODING, IDENTITY_TRANSFER_ENCODING);
}

void HTTPMessage::setChunkedTransferEncoding(bool flag)
{
    setTransferEncoding(flag ? CHUNKED_TRANSFER_ENCODING : IDENTITY_TRANSFER_ENCODING);
}

bool HTTPMessage::getChunkedTransferEncoding() const
{
    const std::string& coding = getTransferEncoding();
    return coding.size() == CHUNKED_TRANSFER_ENCODING.size() &&
           icompare(coding, CHUNKED_TRANSFER_ENCODING) == 0;
}

void HTTPMessage::setContentType(const std::string& mediaType)
{
    if (mediaType.empty())
        erase(CONTENT_TYPE);
    else
        set(CONTENT_TYPE, mediaType);
}

void HTTPMessage::setContentType(const MediaType& mediaType)
{
    setContentType(mediaType.toString());
}

const std::string& HTTPMessage::getContentType() const
{
    return get(CONTENT_TYPE, EMPTY);
}

void HTTPMessage::setKeepAlive(bool keepAlive)
{
    set(CONNECTION, keepAlive ? CONNECTION_KEEP_ALIVE : CONNECTION_CLOSE);
}

bool HTTPMessage::getKeepAlive() const
{
    // Connection is a list of options, in one field or several ("TE, close"
    // on every call of some clients): "close" anywhere ends the connection.
    bool listed = false;
    // Lengths are compared before the letters: most names and options
    // differ in length from the ones looked for. find gives the first field
    // of the name, the others follow it.
    const auto isConnection = [](const std::string& name) { return ILess::equal(name, CONNECTION); };
    const ConstIterator last = end();
    // "close" in any of the fields counts, whatever their order: a head's
    // few fields are each looked at, which costs less than finding the
    // first of the name; many are searched for it.
    const bool few = size() <= 16;
    for (auto it = few ? begin() : find(CONNECTION); it != last; ++it)
    {
        if (!isConnection(it->first))
        {
            if (few)
                continue;
            break;
        }
        const std::string& list = it->second;
        listed = listed || !list.empty();
        // The value a server sets for an answer (CONNECTION_KEEP_ALIVE),
        // most often left so.
        if (HeadReader::isText(list, "Keep-Alive"))
            continue;
        std::string::size_type pos = 0;
        while (pos < list.size())
        {
            std::string::size_type comma = list.find(',', pos);
            if (comma == std::string::npos)
                comma = list.size();
            std::string::size_type first = pos;
            std::string::size_type last = comma;
            while (first < last && Ascii::isSpace(list[first]))
                ++first;
            while (last > first && Ascii::isSpace(list[last - 1]))
                --last;
            if (last - first == CONNECTION_CLOSE.size() &&
                icompare(list, first, last - first, CONNECTION_CLOSE) == 0)
                return false;
            pos = comma + 1;
        }
    }
    return listed || HeadReader::isText(_version, "HTTP/1.1");
}

void HTTPMessage::collectParameters(const std::string& name, NameValueCollection& parameters) const
{
    for (auto it = find(name); it != end() && icompare(it->first, name) == 0; ++it)
        splitParameters(it->second.begin(), it->second.end(), parameters);
}

int HTTPMessage::readWord(std::istream& istr, int ch, std::string& word, std::size_t maxLength,
                          const char* error)
{
    HeadReader::IstreamSource in(istr);
    return HeadReader::readWord(in, ch, word, maxLength, error);
}

void HTTPMessage::checkVersion(const std::string& version)
{
    if (HeadReader::isText(version, "HTTP/1.1") || HeadReader::isText(version, "HTTP/1.0"))
        return;
    static const std::string prefix = "HTTP/";
    const auto digitsFrom = [&version](std::string::size_type pos)
    {
        std::string::size_type end = pos;
        while (end < version.size() && Ascii::isDigit(version[end]))
            ++end;
        return end;
    };
    bool valid = version.compare(0, prefix.size(), prefix) == 0;
    std::string::size_type pos = prefix.size();
    std::string::size_type end = digitsFrom(pos);
    valid = valid && end > pos;
    if (valid && end < version.size() && version[end] == '.')
    {
        pos = end + 1;
        end = digitsFrom(pos);
        valid = end > pos;
    }
    if (!valid || end != version.size())
        throw MessageException("Invalid HTTP version string");
}

int HTTPMessage::skipSpace(std::istream& istr, int ch)
{
    HeadReader::IstreamSource in(istr);
    return HeadReader::skipSpace(in, ch);
}

void HTTPMessage::skipLine(std::istream& istr, int ch)
{
    HeadReader::IstreamSource in(istr);
    HeadReader::skipLine(in, ch);
}

} // namespace Net
} // namespace Kivo
