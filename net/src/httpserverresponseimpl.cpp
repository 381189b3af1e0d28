#include "kivo/net/httpserverresponseimpl.h"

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

#include <sstream>

namespace Kivo
{
namespace Net
{

const std::string HTTPServerResponseImpl::LOCATION = "Location";
const std::string HTTPServerResponseImpl::LAST_MODIFIED = "Last-Modified";

HTTPServerResponseImpl::HTTPServerResponseImpl(HTTPServerSession& session)
    : _session(session), _pRequest(nullptr), _pStream(nullptr)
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
    KIVO_ASSERT(!_pStream);
    HTTPStatus status = getStatus();
    bool headOnly = (_pRequest && _pRequest->getMethod() == HTTPRequest::HTTP_HEAD) || status < 200 ||
                    status == HTTP_NO_CONTENT || status == HTTP_NOT_MODIFIED;
    if (headOnly || (!getChunkedTransferEncoding() && has(CONTENT_LENGTH)))
    {
        // Head and body share one buffer, so a small answer leaves in one
        // write; the stream takes exactly the head and the declared body.
        // The head is formatted once, to know its length, in a stream each
        // thread keeps (making a stream per answer costs more than the head).
        thread_local std::ostringstream head;
        head.str(std::string());
        head.clear();
        write(head);
        const std::string text = head.str();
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
    KIVO_ASSERT(!_pStream);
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
    KIVO_ASSERT(!_pStream);
    setContentLength64(Int64(length));
    setChunkedTransferEncoding(false);
    sendHead();
    if (bodyWanted())
        _pStream->write(static_cast<const char*>(pBuffer), std::streamsize(length));
}

void HTTPServerResponseImpl::redirect(const std::string& uri, HTTPStatus status)
{
    KIVO_ASSERT(!_pStream);
    setContentLength(0);
    setChunkedTransferEncoding(false);
    setStatusAndReason(status);
    set(LOCATION, uri);
    sendHead();
}

void HTTPServerResponseImpl::requireAuthentication(const std::string& realm)
{
    KIVO_ASSERT(!_pStream);
    setStatusAndReason(HTTP_UNAUTHORIZED);
    set(HTTPAuthenticationParams::WWW_AUTHENTICATE, "Basic realm=\"" + realm + "\"");
}

bool HTTPServerResponseImpl::sent() const
{
    return _pStream != nullptr;
}

} // namespace Net
} // namespace Kivo
