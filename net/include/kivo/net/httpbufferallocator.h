#ifndef KIVO_NET_HTTPBUFFERALLOCATOR_H
#define KIVO_NET_HTTPBUFFERALLOCATOR_H

#include <ios>

namespace Kivo
{
namespace Net
{

// The allocator of every HTTP buffer (session receive buffers and the
// stream buffers of the HTTP streams): blocks of BUFFER_SIZE bytes from one
// process-wide pool that keeps 16 blocks ready from program start and takes
// returned blocks back for reuse, so that a busy server does not go to the
// heap for each request. Each thread keeps a few blocks of its own in
// front of the pool, so that the threads of a busy server do not meet at
// the pool's lock several times a request.
class HTTPBufferAllocator
{
public:
    enum
    {
        BUFFER_SIZE = 4096
    };

    // size must be BUFFER_SIZE.
    static char* allocate(std::streamsize size);
    static void deallocate(char* buffer, std::streamsize size);
};

} // namespace Net
} // namespace Kivo

#endif
