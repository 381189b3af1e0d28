/*
 * Bounds a body sent or received over an HTTP session to its declared length. Large writes bypass
 * the buffer, but the session is reached only through readFromDevice and writeToDevice, which cut
 * each request with remaining and record what moved with count. _count is the position in the
 * body, and reopen sets it back for the next one.
 */
#include "kivo/net/httpfixedlengthstream.h"

#include "kivo/net/httpsession.h"
#include "kivo/net/netexception.h"

#include <string>

namespace Kivo
{
namespace Net
{

HTTPFixedLengthStreamBuf::HTTPFixedLengthStreamBuf(HTTPSession& session, std::ios::openmode mode,
                                                   Int64 length)
    : HTTPBasicStreamBuf(HTTPBufferAllocator::BUFFER_SIZE, mode), _session(session), _length(length),
      _count(0)
{
}

HTTPFixedLengthStreamBuf::~HTTPFixedLengthStreamBuf() = default;

void HTTPFixedLengthStreamBuf::reopen(Int64 length)
{
    resetBuffers();
    _length = length;
    _count = 0;
}

void HTTPFixedLengthStreamBuf::close()
{
    sync();
}

std::streamsize HTTPFixedLengthStreamBuf::xsputn(const char* data, std::streamsize length)
{
    if (length < HTTPBufferAllocator::BUFFER_SIZE || !(openMode() & std::ios::out))
        return HTTPBasicStreamBuf::xsputn(data, length);
    // Bytes buffered earlier must go out before this block, which bypasses the buffer.
    if (sync() < 0)
        return 0;
    std::streamsize written = 0;
    while (written < length)
    {
        const int n = writeToDevice(data + written, length - written);
        // Zero also means that the declared length is used up; the caller then sees a short count.
        if (n <= 0)
            break;
        written += n;
    }
    return written;
}

std::streamsize HTTPFixedLengthStreamBuf::xsgetn(char* buffer, std::streamsize length)
{
    return readBlock(buffer, length, [this](char* p, std::streamsize n) { return readFromDevice(p, n); });
}

int HTTPFixedLengthStreamBuf::readFromDevice(char* buffer, std::streamsize length)
{
    length = remaining(length);
    // At the end of the body the session is not read, so bytes of a following message stay there.
    if (length <= 0)
        return 0;
    const int n = _session.read(buffer, length);
    // A body that ends before its length is not the body that was sent.
    if (n <= 0)
        throw MessageException("Body cut short before its Content-Length",
                               std::to_string(_count) + " of " + std::to_string(_length) + " bytes");
    return count(n);
}

int HTTPFixedLengthStreamBuf::writeToDevice(const char* buffer, std::streamsize length)
{
    length = remaining(length);
    return length > 0 ? count(_session.write(buffer, length)) : 0;
}

std::streamsize HTTPFixedLengthStreamBuf::remaining(std::streamsize length) const
{
    if (_count >= _length)
        return 0;
    // With _length 100 and _count 90, a request for 32 bytes becomes 10.
    return _count + length > _length ? static_cast<std::streamsize>(_length - _count) : length;
}

int HTTPFixedLengthStreamBuf::count(int n)
{
    // An error result from the session passes through without moving the position.
    if (n > 0)
        _count += n;
    return n;
}

} // namespace Net
} // namespace Kivo
