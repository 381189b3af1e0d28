#include "kivo/net/httpserverresponseimpl.h"

#include "headtext.h"
#include "httpfilebody.h"
#include "httpheadreader.h"
#include "plainstreamsocket.h"

#include "kivo/bugcheck.h"
#include "kivo/datetimeformat.h"
#include "kivo/datetimeformatter.h"
#include "kivo/deadline.h"
#include "kivo/exception.h"
#include "kivo/file.h"
#include "kivo/filestream.h"
#include "kivo/net/httpauthenticationparams.h"
#include "kivo/net/httpchunkedstream.h"
#include "kivo/net/httpfixedlengthstream.h"
#include "kivo/net/httpheaderstream.h"
#include "kivo/net/httpserverrequestimpl.h"
#include "kivo/net/httpserversession.h"
#include "kivo/net/httpstream.h"
#include "kivo/streamcopier.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kivo
{
namespace Net
{

namespace
{

// The thread's head text, emptied, with the head of the response written
// by HTTPResponse::write.
std::string& formatHeadThroughStream(const HTTPResponse& response)
{
    // Each thread formats the heads of its answers in one stream, made once.
    thread_local HeadText head;
    head.restart();
    response.write(head);
    return head.text();
}

// How many octets of the text are CR or LF.
std::size_t countLineBreaks(const std::string& text)
{
    const char* p = text.data();
    std::size_t left = text.size();
    std::size_t count = 0;
#if defined(__SSE2__)
    // Sixteen octets at a time, each of sixteen counters taking one for a
    // CR or LF at its place (a match is -1), summed before they can wrap.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (left >= 16)
    {
        __m128i counters = zero;
        for (int blocks = 0; blocks < 255 && left >= 16; ++blocks, p += 16, left -= 16)
        {
            const __m128i octets = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            counters =
                _mm_sub_epi8(counters, _mm_or_si128(_mm_cmpeq_epi8(octets, cr), _mm_cmpeq_epi8(octets, lf)));
        }
        // Two sums of eight counters each.
        const __m128i sums = _mm_sad_epu8(counters, zero);
        count += std::size_t(_mm_cvtsi128_si32(sums)) + std::size_t(_mm_extract_epi16(sums, 4));
    }
#endif
    constexpr std::uint64_t ONES = 0x0101010101010101ULL;
    constexpr std::uint64_t LOW7 = 0x7f7f7f7f7f7f7f7fULL;
    // Per octet 0x80 where the word's octet is zero, exactly (no carry
    // crosses octets).
    auto zeroOctets = [](std::uint64_t w) { return ~(((w & LOW7) + LOW7) | w | LOW7); };
    for (; left >= 8; p += 8, left -= 8)
    {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        const std::uint64_t marks = zeroOctets(w ^ ('\r' * ONES)) | zeroOctets(w ^ ('\n' * ONES));
        count += std::size_t(((marks >> 7) * ONES) >> 56);
    }
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (left > 0 && text.size() >= 8)
    {
        // The last word of the text, its octets counted already shifted out
        // (the lowest are the first in memory); zeros shifted in are no line
        // breaks.
        std::uint64_t w;
        std::memcpy(&w, p + left - 8, 8);
        w >>= 8 * (8 - left);
        const std::uint64_t marks = zeroOctets(w ^ ('\r' * ONES)) | zeroOctets(w ^ ('\n' * ONES));
        count += std::size_t(((marks >> 7) * ONES) >> 56);
        left = 0;
    }
#endif
    for (; left > 0; ++p, --left)
        count += (*p == '\r' || *p == '\n') ? 1 : 0;
    return count;
}

// Copies the n octets at p to out. A head's pieces are short: up to
// sixteen octets they go as two words (or half words, or octets), which
// overlap where the piece is shorter, in place of a call of memcpy.
inline void copyPiece(char* out, const char* p, std::size_t n)
{
    const auto copy = [out, p, n](auto word)
    {
        std::memcpy(&word, p, sizeof(word));
        std::memcpy(out, &word, sizeof(word));
        std::memcpy(&word, p + n - sizeof(word), sizeof(word));
        std::memcpy(out + n - sizeof(word), &word, sizeof(word));
    };
    if (n > 16)
        std::memcpy(out, p, n);
    else if (n >= 8)
        copy(std::uint64_t(0));
    else if (n >= 4)
        copy(std::uint32_t(0));
    else
    {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = p[i];
    }
}

// The thread's head text, emptied, with the head of the response in it: the
// octets HTTPResponse::write gives, appended straight into the text. A head
// whose version, reason or fields hold a line break goes through write,
// which refuses it as it always has.
std::string& formatHead(const HTTPResponse& response)
{
    thread_local std::string text;
    char digits[16];
    const std::to_chars_result status =
        std::to_chars(digits, digits + sizeof(digits), static_cast<int>(response.getStatus()));
    const std::string& version = response.getVersion();
    const std::string& reason = response.getReason();
    // Sized once and filled in place: appending piece by piece costs more
    // than the copying.
    std::size_t size = version.size() + 1 + std::size_t(status.ptr - digits) + 1 + reason.size() + 2 + 2;
    std::size_t lines = 2;
    for (const auto& field : response)
    {
        size += field.first.size() + 2 + field.second.size() + 2;
        ++lines;
    }
    text.resize(size);
    char* out = &text[0];
    auto put = [&out](const char* p, std::size_t n)
    {
        copyPiece(out, p, n);
        out += n;
    };
    put(version.data(), version.size());
    *out++ = ' ';
    std::memcpy(out, digits, std::size_t(status.ptr - digits));
    out += status.ptr - digits;
    *out++ = ' ';
    put(reason.data(), reason.size());
    put("\r\n", 2);
    for (const auto& field : response)
    {
        put(field.first.data(), field.first.size());
        *out++ = ':';
        *out++ = ' ';
        put(field.second.data(), field.second.size());
        *out++ = '\r';
        *out++ = '\n';
    }
    put("\r\n", 2);
    // Each line ends in the CR LF written here; any other is the message's.
    if (countLineBreaks(text) != 2 * lines)
        return formatHeadThroughStream(response);
    return text;
}

} // namespace

const std::string HTTPServerResponseImpl::LOCATION = "Location";
const std::string HTTPServerResponseImpl::LAST_MODIFIED = "Last-Modified";

HTTPServerResponseImpl::HTTPServerResponseImpl(HTTPServerSession& session)
    : _session(session), _pRequest(nullptr), _pStream(nullptr), _sentWhole(false)
{
}

HTTPServerResponseImpl::~HTTPServerResponseImpl()
{
    delete _pStream;
}

void HTTPServerResponseImpl::reset()
{
    delete _pStream;
    _pStream = nullptr;
    _sentWhole = false;
    _pRequest = nullptr;
    _claimSlot = nullptr;
    _pPendingBody.reset();
    clear();
    setFieldLimit(DEFAULT_FIELD_LIMIT);
    // HTTP_REASON_OK, most often left so.
    if (getStatus() != HTTP_OK || !HeadReader::isText(getReason(), "OK"))
        setStatusAndReason(HTTP_OK);
}

void HTTPServerResponseImpl::attachRequest(HTTPServerRequestImpl* pRequest)
{
    _pRequest = pRequest;
}

bool HTTPServerResponseImpl::bodyWanted() const
{
    return _pRequest && _pRequest->getMethod() != HTTPRequest::HTTP_HEAD;
}

void HTTPServerResponseImpl::sendContinue()
{
    HTTPHeaderOutputStream headerStream(_session);
    headerStream << getVersion() << " 100 Continue\r\n\r\n";
}

std::ostream& HTTPServerResponseImpl::send()
{
    KIVO_ASSERT(!sent());
    HTTPStatus status = getStatus();
    bool headOnly = (_pRequest && _pRequest->getMethod() == HTTPRequest::HTTP_HEAD) || status < 200 ||
                    status == HTTP_NO_CONTENT || status == HTTP_NOT_MODIFIED;
    if (headOnly || (!getChunkedTransferEncoding() && has(CONTENT_LENGTH)))
    {
        // Head and body share one buffer, so a small answer leaves in one
        // write; the stream takes exactly the head and the declared body.
        // The head is formatted first, to know its length.
        const std::string& text = formatHead(*this);
        Int64 length = Int64(text.size());
        if (!headOnly)
            length += getContentLength64();
        _pStream = new HTTPFixedLengthOutputStream(_session, length);
        _pStream->write(text.data(), std::streamsize(text.size()));
    }
    else if (getChunkedTransferEncoding())
    {
        // The head leaves with the first chunk, or with the last one: a
        // short answer goes in one write.
        _pStream = new HTTPChunkedOutputStream(_session, formatHead(*this));
    }
    else
    {
        // Only the end of the connection can mark the end of this body.
        _pStream = new HTTPOutputStream(_session);
        setKeepAlive(false);
        writeFormattedHead(*_pStream);
    }
    return *_pStream;
}

void HTTPServerResponseImpl::sendHead()
{
    _pStream = new HTTPHeaderOutputStream(_session);
    writeFormattedHead(*_pStream);
}

void HTTPServerResponseImpl::writeFormattedHead(std::ostream& ostr) const
{
    const std::string& text = formatHead(*this);
    ostr.write(text.data(), std::streamsize(text.size()));
}

void HTTPServerResponseImpl::sendFile(const std::string& path, const std::string& mediaType)
{
    KIVO_ASSERT(!sent());
    File file(path);
    Timestamp modified = file.getLastModified();
    std::unique_ptr<HTTPFileBody> pBody(new HTTPFileBody(path));
    set(LAST_MODIFIED, DateTimeFormatter::format(modified, DateTimeFormat::HTTP_FORMAT));
    setContentType(mediaType);
    sendFileBody(std::move(pBody));
}

void HTTPServerResponseImpl::sendFilePart(const std::string& path, UInt64 offset, UInt64 length)
{
    KIVO_ASSERT(!sent());
    sendFileBodyPart(std::unique_ptr<HTTPFileBody>(new HTTPFileBody(path)), path, offset, length);
}

void HTTPServerResponseImpl::sendOpenFilePart(int fd, UInt64 offset, UInt64 length)
{
    KIVO_ASSERT(!sent());
    const std::string name = "descriptor " + std::to_string(fd);
    sendFileBodyPart(std::unique_ptr<HTTPFileBody>(new HTTPFileBody(fd, name)), name, offset, length);
}

void HTTPServerResponseImpl::sendFileBodyPart(std::unique_ptr<HTTPFileBody> pBody, const std::string& name,
                                              UInt64 offset, UInt64 length)
{
    if (offset > pBody->fileSize() || length > pBody->fileSize() - offset)
        throw RangeException("File part beyond the end of the file", name);
    pBody->setPart(offset, length);
    sendFileBody(std::move(pBody));
}

void HTTPServerResponseImpl::deferFileBodies(std::function<std::shared_ptr<void>()> claimSlot)
{
    _claimSlot = std::move(claimSlot);
}

std::unique_ptr<TCPServerConnection::PendingOutput> HTTPServerResponseImpl::takePendingBody()
{
    return std::move(_pPendingBody);
}

void HTTPServerResponseImpl::sendFileBody(std::unique_ptr<HTTPFileBody> pBody)
{
    setContentLength64(Int64(pBody->remaining()));
    setChunkedTransferEncoding(false);
    const bool body = bodyWanted() && pBody->remaining() > 0;
    if (!isPlainStreamSocket(*_session.socket().impl()))
    {
        // Only the socket's own send may put the body on the wire: it goes
        // through the answer's stream, as any other body does.
        std::ostream& ostr = send();
        if (body)
            pBody->copyTo(ostr);
        return;
    }
    if (body && _claimSlot)
    {
        std::shared_ptr<void> pSlot = _claimSlot();
        if (!pSlot)
        {
            // The server sends for as many clients as it may: this one asks
            // again later, and no worker waits on it meanwhile.
            setStatusAndReason(HTTP_SERVICE_UNAVAILABLE);
            set("Retry-After", "1");
            setContentLength(0);
            sendHead();
            return;
        }
        pBody->holdSlot(std::move(pSlot));
    }
    sendHead();
    if (!body)
        return;
    // The head leaves before the body, which bypasses the stream.
    _pStream->flush();
    if (!_pStream->good())
        throw WriteFileException("Cannot send the answer's head");
    if (_claimSlot)
    {
        _pPendingBody = std::move(pBody);
        return;
    }
    // Not run by a server: the body goes out on this thread, within the
    // send timeout between any two pieces the client takes.
    const int fd = _session.socket().impl()->sockfd();
    Deadline stalled = Deadline::after(_session._sendTimeout);
    for (;;)
    {
        const UInt64 before = pBody->remaining();
        const TCPServerConnection::PendingOutput::Progress progress = pBody->sendSome(fd);
        if (progress == TCPServerConnection::PendingOutput::DONE)
            return;
        if (progress == TCPServerConnection::PendingOutput::FAILED)
        {
            setKeepAlive(false);
            throw WriteFileException("Cannot send the file body");
        }
        if (pBody->remaining() != before)
            stalled = Deadline::after(_session._sendTimeout);
        else if (stalled.hasPassed())
        {
            setKeepAlive(false);
            throw TimeoutException("Answer not taken by the client in time");
        }
    }
}

void HTTPServerResponseImpl::sendBuffer(const void* pBuffer, std::size_t length)
{
    KIVO_ASSERT(!sent());
    setContentLength64(Int64(length));
    // No transfer coding: what setChunkedTransferEncoding(false) does,
    // without comparing the coding's name.
    erase(TRANSFER_ENCODING);
    // Sent from here on, even when the head cannot be written: the client
    // gets nothing then.
    _sentWhole = true;
    std::string& text = formatHead(*this);
    const std::size_t bodyLength = bodyWanted() ? length : 0;
    if (text.size() + bodyLength > HTTPBufferAllocator::BUFFER_SIZE)
    {
        // A large answer goes through a stream, a buffer at a time.
        _sentWhole = false;
        _pStream = new HTTPHeaderOutputStream(_session);
        _pStream->write(text.data(), std::streamsize(text.size()));
        _pStream->write(static_cast<const char*>(pBuffer), std::streamsize(bodyLength));
        return;
    }
    // A small one leaves at once in one write, as the stream's one buffer
    // would when the response ends, without making a stream.
    text.append(static_cast<const char*>(pBuffer), bodyLength);
    std::size_t written = 0;
    try
    {
        while (written < text.size())
        {
            const int n = _session.write(text.data() + written, std::streamsize(text.size() - written));
            if (n <= 0)
                break;
            written += std::size_t(n);
        }
    }
    catch (const Exception&)
    {
        // As with a stream, the failure is not the handler's: the connection
        // is not kept.
    }
    if (written < text.size())
        setKeepAlive(false);
}

void HTTPServerResponseImpl::redirect(const std::string& uri, HTTPStatus status)
{
    KIVO_ASSERT(!sent());
    setContentLength(0);
    setChunkedTransferEncoding(false);
    setStatusAndReason(status);
    set(LOCATION, uri);
    sendHead();
}

void HTTPServerResponseImpl::requireAuthentication(const std::string& realm)
{
    KIVO_ASSERT(!sent());
    setStatusAndReason(HTTP_UNAUTHORIZED);
    set(HTTPAuthenticationParams::WWW_AUTHENTICATE, "Basic realm=\"" + realm + "\"");
}

bool HTTPServerResponseImpl::sent() const
{
    return _pStream != nullptr || _sentWhole;
}

} // namespace Net
} // namespace Kivo
