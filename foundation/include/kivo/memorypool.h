#ifndef KIVO_MEMORYPOOL_H
#define KIVO_MEMORYPOOL_H

#include "kivo/mutex.h"

#include <cstddef>
#include <vector>

namespace Kivo
{

// Hands out memory blocks of one fixed size and takes them back for reuse,
// so that code needing many short-lived buffers of one size avoids the
// general heap after a warm-up. get() and release() may be called from any
// thread.
class MemoryPool
{
public:
    // Pre-allocates preAlloc blocks; never creates more than maxAlloc blocks
    // in all (0: no limit). Requires maxAlloc == 0 || maxAlloc >= preAlloc,
    // and neither negative.
    MemoryPool(std::size_t blockSize, int preAlloc = 0, int maxAlloc = 0);
    // Frees the blocks given back; blocks still handed out are the holder's.
    ~MemoryPool();

    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // The block released last, or a new one. Throws OutOfMemoryException
    // "MemoryPool exhausted" when the maximum is reached and none is free.
    void* get();
    // Gives a block from get() back to the pool.
    void release(void* ptr);

    std::size_t blockSize() const { return _blockSize; }
    // Blocks created so far, pre-allocated ones included.
    int allocated() const;
    // Blocks waiting in the pool.
    int available() const;

private:
    enum
    {
        BLOCK_RESERVE = 128
    };

    std::size_t _blockSize;
    int _maxAlloc;
    int _allocated;
    std::vector<char*> _blocks;
    mutable FastMutex _mutex;
};

} // namespace Kivo

#endif
