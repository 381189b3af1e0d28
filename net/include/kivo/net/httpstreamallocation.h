#ifndef KIVO_NET_HTTPSTREAMALLOCATION_H
#define KIVO_NET_HTTPSTREAMALLOCATION_H

#include "kivo/memorypool.h"

#include <cstddef>
#include <new>

namespace Kivo
{
namespace Net
{

// Gives the HTTP stream class Stream an allocation of its own: objects
// created with new take their memory from a pool of blocks of
// sizeof(Stream), shared by all threads, so that creating a request's or a
// response's stream does not go to the heap once the pool is warm. Each
// thread keeps the block it freed last in front of the pool, so that the
// threads of a busy server do not meet at the pool's lock for every request.
// Objects of a derived class of another size use the global heap.
template <class Stream> class HTTPStreamAllocation
{
public:
    static void* operator new(std::size_t size)
    {
        if (size != sizeof(Stream))
            return ::operator new(size);
        ThreadSlot& slot = threadSlot();
        if (void* pBlock = slot.pBlock)
        {
            slot.pBlock = nullptr;
            return pBlock;
        }
        return pool().get();
    }

    static void operator delete(void* ptr, std::size_t size)
    {
        if (!ptr)
            return;
        if (size != sizeof(Stream))
        {
            ::operator delete(ptr);
            return;
        }
        ThreadSlot& slot = threadSlot();
        if (!slot.pBlock)
            slot.pBlock = ptr;
        else
            pool().release(ptr);
    }

private:
    // Gives its block back to the pool when the thread ends.
    struct ThreadSlot
    {
        void* pBlock = nullptr;
        ~ThreadSlot()
        {
            if (pBlock)
                pool().release(pBlock);
        }
    };

    static ThreadSlot& threadSlot()
    {
        thread_local ThreadSlot theSlot;
        return theSlot;
    }

    static MemoryPool& pool()
    {
        // Never destroyed: a server thread may still release a stream while
        // the program's static objects are being destroyed at exit.
        static MemoryPool* const pThePool = new MemoryPool(sizeof(Stream));
        return *pThePool;
    }
};

} // namespace Net
} // namespace Kivo

#endif
