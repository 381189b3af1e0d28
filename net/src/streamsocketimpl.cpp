/*
 * Implements stream sockets for IPv4. On a blocking socket sendBytes repeats partial sends until
 * the whole buffer is gone; on a non-blocking one it tries once, and the caller must deal with the
 * rest.
 */
#include "kivo/net/streamsocketimpl.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/thread.h"

namespace Kivo
{
namespace Net
{

StreamSocketImpl::StreamSocketImpl() {}

StreamSocketImpl::StreamSocketImpl(IPAddress::Family family)
{
    if (family != IPAddress::IPv4)
        throw InvalidArgumentException("Invalid or unsupported address family passed to StreamSocketImpl");
    init(AF_INET);
}

StreamSocketImpl::StreamSocketImpl(kivo_socket_t sockfd) : SocketImpl(sockfd) {}

StreamSocketImpl::~StreamSocketImpl() {}

int StreamSocketImpl::sendBytes(const void* buffer, int length, int flags)
{
    const char* p = static_cast<const char*>(buffer);
    int remaining = length;
    int sent = 0;
    bool blocking = getBlocking();
    while (remaining > 0)
    {
        int n = SocketImpl::sendBytes(p, remaining, flags);
        KIVO_ASSERT(n >= 0);
        sent += n;
        if (!blocking)
            break;
        // With 1000 bytes to send and 600 taken at first, 400 remain and p moves on by 600; a
        // second send of 400 ends the loop with sent at 1000.
        remaining -= n;
        if (remaining > 0)
        {
            Thread::yield();
            p += n;
        }
    }
    return sent;
}

} // namespace Net
} // namespace Kivo
