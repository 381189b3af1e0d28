#include "kivo/net/httpserverresponseimpl.h"

#include "headtext.h"

#include "kivo/bugcheck.h"
#include "kivo/datetimeformat.h"
#include "kivo/datetimeformatter.h"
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

namespace Kivo
{
namespace Net
{

namespace
{

// The thread's head text, emptied, with the head of the response in it.
std::string& formatHead(const HTTPResponse& response)
{
    // Each thread formats the heads of its answers in one stream, made once.
    thread_local HeadText head;
    head.restart();
    response.write(head);
    return head.text();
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
        {
            // The head leaves before the first chunk.
            HTTPHeaderOutputStream headerStream(_session);
            write(headerStream);
        }
        _pStream = new HTTPChunkedOutputStream(_session);
    }
    else
    {
        // Only the end of the connection can mark the end of this body.
        _pStream = new HTTPOutputStream(_session);
        setKeepAlive(false);
        write(*_pStream);
    }
    return *_pStream;
}

void HTTPServerResponseImpl::sendHead()
{
    _pStream = new HTTPHeaderOutputStream(_session);
    write(*_pStream);
}

void HTTPServerResponseImpl::sendFile(const std::string& path, const std::string& mediaType)
{
    KIVO_ASSERT(!sent());
    File file(path);
    Timestamp modified = file.getLastModified();
    File::FileSize size = file.getSize();
    set(LAST_MODIFIED, DateTimeFormatter::format(modified, DateTimeFormat::HTTP_FORMAT));
    setContentLength64(Int64(size));
    setContentType(mediaType);
    setChunkedTransferEncoding(false);

    FileInputStream istr(path);
    if (!istr.good())
        throw OpenFileException(path);
    sendHead();
    if (bodyWanted())
        StreamCopier::copyStream(istr, *_pStream);
}

void HTTPServerResponseImpl::sendBuffer(const void* pBuffer, std::size_t length)
{
    KIVO_ASSERT(!sent());
    setContentLength64(Int64(length));
    setChunkedTransferEncoding(false);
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
