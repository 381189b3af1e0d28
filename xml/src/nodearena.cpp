#include "nodearena.h"

#include "spareblock.h"

#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A released node's memory stays in its block: poisoned, so that a use
// after the release is still reported.
#define KIVO_NODE_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KIVO_NODE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define KIVO_NODE_POISON(p, n) ((void)(p), (void)(n))
#define KIVO_NODE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace Kivo
{
namespace XML
{

namespace
{

// Before every node: its arena (null: the heap) and its size. Sixteen
// bytes keep the node aligned as the heap would.
struct alignas(alignof(std::max_align_t)) Header
{
    NodeArena* pArena;
    std::size_t size;
};

const std::size_t ALIGNMENT = alignof(std::max_align_t);

std::size_t rounded(std::size_t size)
{
    return (size + ALIGNMENT - 1) & ~(ALIGNMENT - 1);
}

thread_local NodeArena* pCurrent = nullptr;
thread_local NodeArena::ReleaseBatch* pCurrentBatch = nullptr;

// The first block of the last arena freed on the thread, kept for the next
// arena: a small document's parse then allocates no block of its own.
using SpareArenaBlock = SpareBlock<NodeArena>;

} // namespace

void* NodeArena::allocate(std::size_t size)
{
    const std::size_t total = sizeof(Header) + rounded(size);
    Header* pHeader;
    if (pCurrent && total <= LAST_BLOCK_SIZE)
    {
        pHeader = static_cast<Header*>(pCurrent->take(total));
        pHeader->pArena = pCurrent;
        // The scope's own user keeps the arena alive, so users counted
        // ahead need no more than that ordering.
        if (pCurrent->_reserved == 0)
        {
            pCurrent->_users.fetch_add(USERS_AHEAD, std::memory_order_relaxed);
            pCurrent->_reserved = USERS_AHEAD;
        }
        --pCurrent->_reserved;
    }
    else
    {
        pHeader = static_cast<Header*>(::operator new(total));
        pHeader->pArena = nullptr;
    }
    pHeader->size = size;
    return pHeader + 1;
}

void NodeArena::deallocate(void* p) noexcept
{
    if (!p)
        return;
    Header* pHeader = static_cast<Header*>(p) - 1;
    NodeArena* pArena = pHeader->pArena;
    if (!pArena)
    {
        ::operator delete(pHeader);
        return;
    }
    KIVO_NODE_POISON(pHeader, sizeof(Header) + rounded(pHeader->size));
    ReleaseBatch* pBatch = pCurrentBatch;
    if (pBatch && (pBatch->_pArena == pArena || !pBatch->_pArena))
    {
        pBatch->_pArena = pArena;
        ++pBatch->_count;
        return;
    }
    release(pArena);
}

void* NodeArena::take(std::size_t size)
{
    if (static_cast<std::size_t>(_pEnd - _pNext) < size)
    {
        // Blocks grow with the document, so a small one wastes little and
        // a large one needs few.
        while (_blockSize < size)
            _blockSize *= 2;
        unsigned char* pBlock = _blockSize == FIRST_BLOCK_SIZE ? SpareArenaBlock::take(_blockSize) : nullptr;
        if (!pBlock)
            pBlock = new unsigned char[_blockSize];
        _blocks.push_back(Block{std::unique_ptr<unsigned char[]>(pBlock), _blockSize});
        _pNext = _blocks.back().data.get();
        _pEnd = _pNext + _blockSize;
        if (_blockSize < LAST_BLOCK_SIZE)
            _blockSize *= 2;
    }
    void* p = _pNext;
    _pNext += size;
    return p;
}

void NodeArena::release(NodeArena* pArena, std::size_t users) noexcept
{
    if (pArena->_users.fetch_sub(users, std::memory_order_acq_rel) == users)
        delete pArena;
}

NodeArena::~NodeArena()
{
    // Blocks go back to the heap as they came from it; a first-sized one
    // is kept for the thread's next arena.
    for (Block& block : _blocks)
    {
        KIVO_NODE_UNPOISON(block.data.get(), block.size);
        if (block.size == FIRST_BLOCK_SIZE)
            SpareArenaBlock::keep(block.data.release(), block.size);
    }
}

NodeArena::Scope::Scope() : _pArena(new NodeArena), _pPrevious(pCurrent)
{
    _pArena->_users.store(1, std::memory_order_relaxed);
    pCurrent = _pArena;
}

NodeArena::Scope::~Scope()
{
    pCurrent = _pPrevious;
    // The scope's own user and those counted ahead for nodes not made.
    release(_pArena, 1 + _pArena->_reserved);
}

NodeArena::ReleaseBatch::ReleaseBatch() noexcept : _pPrevious(pCurrentBatch)
{
    pCurrentBatch = this;
}

NodeArena::ReleaseBatch::~ReleaseBatch()
{
    pCurrentBatch = _pPrevious;
    if (_pArena)
        release(_pArena, _count);
}

} // namespace XML
} // namespace Kivo
