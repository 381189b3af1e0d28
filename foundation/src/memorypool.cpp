/*
 * Hands out raw memory blocks of one fixed size and keeps returned blocks for reuse. The vector
 * holds just the idle blocks, and get() takes the one added last before it turns to the heap. The
 * allocation count covers idle and handed-out blocks alike, so release() leaves it unchanged.
 */
#include "kivo/memorypool.h"

#include "kivo/bugcheck.h"

namespace Kivo
{

MemoryPool::MemoryPool(std::size_t blockSize, int preAlloc, int maxAlloc)
    : _blockSize(blockSize), _maxAlloc(maxAlloc), _allocated(0)
{
    KIVO_ASSERT(maxAlloc == 0 || maxAlloc >= preAlloc);
    KIVO_ASSERT(preAlloc >= 0 && maxAlloc >= 0);

    int reserve = BLOCK_RESERVE;
    if (preAlloc > reserve)
        reserve = preAlloc;
    if (maxAlloc > 0 && maxAlloc < reserve)
        reserve = maxAlloc;
    // Room for at least preAlloc entries keeps push_back below from reallocating, so it cannot
    // throw and leak the block just allocated.
    _blocks.reserve(std::size_t(reserve));

    try
    {
        for (int i = 0; i < preAlloc; ++i)
        {
            _blocks.push_back(new char[_blockSize]);
            ++_allocated;
        }
    }
    catch (...)
    {
        // The destructor does not run when a constructor throws.
        for (char* block : _blocks)
            delete[] block;
        throw;
    }
}

MemoryPool::~MemoryPool()
{
    for (char* block : _blocks)
        delete[] block;
}

void* MemoryPool::get()
{
    FastMutex::ScopedLock lock(_mutex);
    if (!_blocks.empty())
    {
        char* block = _blocks.back();
        _blocks.pop_back();
        return block;
    }
    // A maximum of 0 means no limit.
    if (_maxAlloc != 0 && _allocated >= _maxAlloc)
        throw OutOfMemoryException("MemoryPool exhausted");
    // Counted only once the allocation has succeeded, so that a failed
    // allocation does not use up the limit.
    char* block = new char[_blockSize];
    ++_allocated;
    return block;
}

// The block must come from get() of this pool and be given back once; neither is checked.
void MemoryPool::release(void* ptr)
{
    FastMutex::ScopedLock lock(_mutex);
    _blocks.push_back(static_cast<char*>(ptr));
}

int MemoryPool::allocated() const
{
    FastMutex::ScopedLock lock(_mutex);
    return _allocated;
}

int MemoryPool::available() const
{
    FastMutex::ScopedLock lock(_mutex);
    return int(_blocks.size());
}

} // namespace Kivo
