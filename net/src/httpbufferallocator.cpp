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
    // Never destroyed: a server thread may still give a buffer back (its
    // own cache among them, as it ends) while the program's static objects
    // are being destroyed at exit.
    static MemoryPool* const pPool = new MemoryPool(HTTPBufferAllocator::BUFFER_SIZE, PREALLOCATED_BUFFERS);
    return *pPool;
}

// Creates the pool with its ready blocks while the program starts, not on
// the first request; the accessor also serves users that run before this.
[[maybe_unused]] MemoryPool& theBufferPool = bufferPool();

// A request takes a session buffer and two stream buffers at most.
const int THREAD_CACHED_BUFFERS = 4;

// The blocks a thread keeps; given back to the pool when the thread ends.
class ThreadCache
{
public:
    ~ThreadCache()
    {
        while (_count > 0)
            bufferPool().release(_blocks[--_count]);
    }
    char* take() { return _count > 0 ? _blocks[--_count] : nullptr; }
    bool keep(char* block)
    {
        if (_count == THREAD_CACHED_BUFFERS)
            return false;
        _blocks[_count++] = block;
        return true;
    }

private:
    char* _blocks[THREAD_CACHED_BUFFERS] = {};
    int _count = 0;
};

thread_local ThreadCache threadCache;

} // namespace

char* HTTPBufferAllocator::allocate(std::streamsize size)
{
    KIVO_ASSERT(size == BUFFER_SIZE);
    if (char* block = threadCache.take())
        return block;
    return static_cast<char*>(bufferPool().get());
}

void HTTPBufferAllocator::deallocate(char* buffer, std::streamsize size)
{
    KIVO_ASSERT(size == BUFFER_SIZE);
    if (!threadCache.keep(buffer))
        bufferPool().release(buffer);
}

} // namespace Net
} // namespace Kivo
