#include "kivo/net/httpbufferallocator.h"

#include "kivo/bugcheck.h"
#include "kivo/memorypool.h"

namespace Kivo
{
namespace Net
{

namespace
{

enum
{
    PREALLOCATED_BUFFERS = 16
};

MemoryPool& bufferPool()
{
    static MemoryPool pool(HTTPBufferAllocator::BUFFER_SIZE, PREALLOCATED_BUFFERS);
    return pool;
}

// Creates the pool with its ready blocks while the program starts, not on
// the first request; the accessor also serves users that run before this.
[[maybe_unused]] MemoryPool& theBufferPool = bufferPool();

} // namespace

char* HTTPBufferAllocator::allocate(std::streamsize size)
{
    KIVO_ASSERT(size == BUFFER_SIZE);
    return static_cast<char*>(bufferPool().get());
}

void HTTPBufferAllocator::deallocate(char* buffer, std::streamsize size)
{
    KIVO_ASSERT(size == BUFFER_SIZE);
    bufferPool().release(buffer);
}

} // namespace Net
} // namespace Kivo
