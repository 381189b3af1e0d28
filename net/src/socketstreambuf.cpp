/*
 * Connects the buffered stream base to a stream socket: the base calls the two device methods to
 * receive and send. The buffer keeps its own reference to the implementation until it is
 * destroyed.
 */
#include "kivo/net/socketstreambuf.h"

#include "kivo/exception.h"
#include "kivo/net/streamsocketimpl.h"

namespace Kivo
{
namespace Net
{

namespace
{

const std::streamsize STREAM_BUFFER_SIZE = 1024;

StreamSocketImpl* streamImplOf(const Socket& socket)
{
    // The cast gives null for a missing implementation as well as for one of another kind, so one
    // test refuses both.
    StreamSocketImpl* pImpl = dynamic_cast<StreamSocketImpl*>(socket.impl());
    if (!pImpl)
        throw InvalidArgumentException("Invalid or null SocketImpl passed to SocketStreamBuf");
    pImpl->duplicate();
    return pImpl;
}

} // namespace

SocketStreamBuf::SocketStreamBuf(const Socket& socket)
    : BufferedBidirectionalStreamBuf(STREAM_BUFFER_SIZE, std::ios::in | std::ios::out),
      _pImpl(streamImplOf(socket))
{
}

SocketStreamBuf::~SocketStreamBuf()
{
    _pImpl->release();
}

int SocketStreamBuf::readFromDevice(char* buffer, std::streamsize length)
{
    return _pImpl->receiveBytes(buffer, int(length));
}

int SocketStreamBuf::writeToDevice(const char* buffer, std::streamsize length)
{
    return _pImpl->sendBytes(buffer, int(length));
}

} // namespace Net
} // namespace Kivo
