#include "kivo/net/httpsession.h"

#include "plainstreamsocket.h"

#include "kivo/net/httpbufferallocator.h"
#include "kivo/net/socketimpl.h"

#include <sys/socket.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace Kivo
{
namespace Net
{

HTTPSession::HTTPSession() : HTTPSession(StreamSocket(), false) {}

HTTPSession::HTTPSession(const StreamSocket& socket) : HTTPSession(socket, false) {}

HTTPSession::HTTPSession(const StreamSocket& socket, bool keepAlive)
    : _socket(socket), _pBuffer(nullptr), _pCurrent(nullptr), _pEnd(nullptr), _keepAlive(keepAlive),
      _timeout(DEFAULT_TIMEOUT_SECONDS, 0), _pException(nullptr)
{
}

HTTPSession::~HTTPSession()
{
    if (_pBuffer)
        HTTPBufferAllocator::deallocate(_pBuffer, HTTPBufferAllocator::BUFFER_SIZE);
    try
    {
        close();
    }
    catch (...)
    {
        // A peer gone before the end is routine; a caller that must know calls close(), which throws.
    }
    delete _pException;
}

void HTTPSession::abort()
{
    // A connection that is already broken cannot be shut down; it is closed
    // all the same.
    try
    {
        _socket.shutdown();
    }
    catch (const Exception&)
    {
    }
    close();
}

void HTTPSession::setKeepAlive(bool keepAlive)
{
    _keepAlive = keepAlive;
}

bool HTTPSession::getKeepAlive() const
{
    return _keepAlive;
}

void HTTPSession::setTimeout(const Timespan& timeout)
{
    _timeout = timeout;
}

Timespan HTTPSession::getTimeout() const
{
    return _timeout;
}

bool HTTPSession::connected() const
{
    return _socket.impl()->initialized();
}

const Exception* HTTPSession::networkException() const
{
    return _pException;
}

void HTTPSession::setSessionData(const Any& data)
{
    _data = data;
}

const Any& HTTPSession::getSessionData() const
{
    return _data;
}

StreamSocket HTTPSession::detachSocket()
{
    StreamSocket detached(_socket);
    _socket = StreamSocket();
    return detached;
}

StreamSocket& HTTPSession::socket()
{
    return _socket;
}

int HTTPSession::get()
{
    if (_pCurrent == _pEnd)
        refill();
    if (_pCurrent < _pEnd)
        return std::char_traits<char>::to_int_type(*_pCurrent++);
    return std::char_traits<char>::eof();
}

int HTTPSession::peek()
{
    if (_pCurrent == _pEnd)
        refill();
    if (_pCurrent < _pEnd)
        return std::char_traits<char>::to_int_type(*_pCurrent);
    return std::char_traits<char>::eof();
}

int HTTPSession::read(char* buffer, std::streamsize length)
{
    const int limit = static_cast<int>(std::min<std::streamsize>(length, INT_MAX));
    if (_pCurrent < _pEnd)
    {
        const int n = static_cast<int>(std::min<std::ptrdiff_t>(_pEnd - _pCurrent, limit));
        std::memcpy(buffer, _pCurrent, static_cast<std::size_t>(n));
        _pCurrent += n;
        return n;
    }
    return readUnbuffered(buffer, limit);
}

int HTTPSession::readUnbuffered(char* buffer, int length)
{
    return receive(buffer, length);
}

template <class Send> int HTTPSession::send(const char* buffer, std::streamsize length, Send send)
{
    try
    {
        beforeSend();
        return send(buffer, static_cast<int>(std::min<std::streamsize>(length, INT_MAX)));
    }
    catch (const Exception& exc)
    {
        setException(exc);
        throw;
    }
}

int HTTPSession::write(const char* buffer, std::streamsize length)
{
    return send(buffer, length, [this](const char* p, int n) { return _socket.sendBytes(p, n); });
}

int HTTPSession::writeSome(const char* buffer, std::streamsize length)
{
    // A plain stream socket's send repeats the platform's until everything
    // is taken, and a timeout in a later repetition would lose the count of
    // what the earlier ones sent: one platform send does for it. Any other
    // socket sends through its own send, which alone may put the bytes on
    // the wire.
    return send(buffer, length,
                [this](const char* p, int n)
                {
                    SocketImpl* pImpl = _socket.impl();
                    return isPlainStreamSocket(*pImpl) ? pImpl->SocketImpl::sendBytes(p, n)
                                                       : pImpl->sendBytes(p, n);
                });
}

void HTTPSession::beforeReceive() {}

void HTTPSession::beforeSend() {}

int HTTPSession::receive(char* buffer, int length)
{
    try
    {
        beforeReceive();
        const int n = _socket.receiveBytes(buffer, length);
        _received += UInt64(std::max(n, 0));
        return n;
    }
    catch (const Exception& exc)
    {
        setException(exc);
        throw;
    }
}

int HTTPSession::buffered() const
{
    return static_cast<int>(_pEnd - _pCurrent);
}

void HTTPSession::refill()
{
    if (!_pBuffer)
        _pBuffer = HTTPBufferAllocator::allocate(HTTPBufferAllocator::BUFFER_SIZE);
    _pCurrent = _pEnd = _pBuffer;
    const int n = readUnbuffered(_pBuffer, HTTPBufferAllocator::BUFFER_SIZE);
    _pEnd += std::max(n, 0);
}

int HTTPSession::compactBuffer()
{
    if (!_pBuffer)
        _pCurrent = _pEnd = _pBuffer = HTTPBufferAllocator::allocate(HTTPBufferAllocator::BUFFER_SIZE);
    if (_pCurrent != _pBuffer)
    {
        const std::ptrdiff_t unread = _pEnd - _pCurrent;
        std::memmove(_pBuffer, _pCurrent, static_cast<std::size_t>(unread));
        _pCurrent = _pBuffer;
        _pEnd = _pBuffer + unread;
    }
    return static_cast<int>(_pBuffer + HTTPBufferAllocator::BUFFER_SIZE - _pEnd);
}

int HTTPSession::receiveAvailable()
{
    const int space = compactBuffer();
    if (space == 0)
        return -1;
    const int n = receiveNow(_pEnd, space);
    _pEnd += std::max(n, 0);
    return n;
}

bool HTTPSession::appendBuffered(const char* data, std::size_t length)
{
    if (length == 0)
        return true;
    if (static_cast<std::size_t>(compactBuffer()) < length)
        return false;
    std::memcpy(_pEnd, data, length);
    _pEnd += length;
    return true;
}

int HTTPSession::receiveNow(char* buffer, int length)
{
    // One receive that does not wait tells as much as a look whether input
    // is there, and takes it. A report that input has come may be stale (it
    // was read since), so none is trusted to make a receive that waits.
    try
    {
        const int n = _socket.receiveBytes(buffer, length, MSG_DONTWAIT);
        _received += UInt64(std::max(n, 0));
        return n;
    }
    catch (const TimeoutException&)
    {
        return -1;
    }
    catch (const Exception& exc)
    {
        setException(exc);
        throw;
    }
}

bool HTTPSession::headBuffered() const
{
    // No buffer yet (nothing received): there is no end to compare with.
    if (!_pBuffer)
        return false;
    if (_pCurrent == _pBuffer && _pEnd == _pBuffer + HTTPBufferAllocator::BUFFER_SIZE)
        return true;
    // The empty line ends with "\n\n" or "\n\r\n". Most often the bytes
    // end with it (a client sends a head whole, and waits for the answer):
    // one look at their end finds it.
    const std::ptrdiff_t size = _pEnd - _pCurrent;
    if (size >= 2 && _pEnd[-1] == '\n' &&
        (_pEnd[-2] == '\n' || (size >= 3 && _pEnd[-2] == '\r' && _pEnd[-3] == '\n')))
        return true;
    for (const char* p = _pCurrent; p != _pEnd; ++p)
    {
        p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(_pEnd - p)));
        if (!p)
            return false;
        if ((p + 1 != _pEnd && p[1] == '\n') || (p + 2 < _pEnd && p[1] == '\r' && p[2] == '\n'))
            return true;
    }
    return false;
}

void HTTPSession::connect(const SocketAddress& address)
{
    _socket.connect(address, _timeout);
    _socket.setReceiveTimeout(_timeout);
    _socket.setNoDelay(true);
    _pCurrent = _pEnd = _pBuffer;
}

void HTTPSession::attachSocket(const StreamSocket& socket)
{
    _socket = socket;
}

void HTTPSession::close()
{
    _socket.close();
}

void HTTPSession::setException(const Exception& exc)
{
    Exception* pCopy = exc.clone();
    delete _pException;
    _pException = pCopy;
}

} // namespace Net
} // namespace Kivo
