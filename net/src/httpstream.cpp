/*
 * Connects a stream buffer to an HTTP session, whose read and write calls serve as the device.
 */
#include "kivo/net/httpstream.h"

#include "kivo/net/httpsession.h"

namespace Kivo
{
namespace Net
{

HTTPStreamBuf::HTTPStreamBuf(HTTPSession& session, std::ios::openmode mode)
    : HTTPBasicStreamBuf(HTTPBufferAllocator::BUFFER_SIZE, mode), _session(session), _mode(mode)
{
}

HTTPStreamBuf::~HTTPStreamBuf() = default;

void HTTPStreamBuf::close()
{
    if (_mode & std::ios::out)
    {
        // Buffered output must go out before the sending side is shut down, since nothing can be
        // sent afterwards. A buffer opened only for input leaves the socket alone.
        sync();
        _session.socket().shutdownSend();
    }
}

std::streamsize HTTPStreamBuf::xsgetn(char* buffer, std::streamsize length)
{
    // Block reads go through readBlock, which gets readFromDevice as its source.
    return readBlock(buffer, length, [this](char* p, std::streamsize n) { return readFromDevice(p, n); });
}

int HTTPStreamBuf::readFromDevice(char* buffer, std::streamsize length)
{
    return _session.read(buffer, length);
}

int HTTPStreamBuf::writeToDevice(const char* buffer, std::streamsize length)
{
    return _session.write(buffer, length);
}

} // namespace Net
} // namespace Kivo
