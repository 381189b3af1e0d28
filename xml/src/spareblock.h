#ifndef KIVO_XML_SPAREBLOCK_H
#define KIVO_XML_SPAREBLOCK_H

#include <cstddef>

namespace Kivo
{
namespace XML
{

// One block of memory kept per thread, with its size, for the next user of
// that size on the thread: what the name pool and the node arena of a
// small document's parse would otherwise allocate anew. Each Tag has its
// own block. The values are plain, so that a block given back after the
// thread's own objects are gone (a static object's at exit) is freed at
// once instead of kept in a destroyed object.
template <class Tag> class SpareBlock
{
public:
    // The thread's spare of size bytes, or null; the caller owns it.
    static unsigned char* take(std::size_t size)
    {
        if (!tpBlock || tSize != size)
            return nullptr;
        unsigned char* p = tpBlock;
        tpBlock = nullptr;
        return p;
    }

    // Keeps the block of size bytes (allocated with new[]) as the thread's
    // spare, freeing the one kept before; frees it at once once the
    // thread's objects are gone.
    static void keep(unsigned char* p, std::size_t size)
    {
        if (tGone)
        {
            delete[] p;
            return;
        }
        static thread_local Owner owner;
        delete[] tpBlock;
        tpBlock = p;
        tSize = size;
    }

private:
    struct Owner
    {
        ~Owner()
        {
            delete[] tpBlock;
            tpBlock = nullptr;
            tGone = true;
        }
    };

    static thread_local unsigned char* tpBlock;
    static thread_local std::size_t tSize;
    static thread_local bool tGone;
};

template <class Tag> thread_local unsigned char* SpareBlock<Tag>::tpBlock = nullptr;
template <class Tag> thread_local std::size_t SpareBlock<Tag>::tSize = 0;
template <class Tag> thread_local bool SpareBlock<Tag>::tGone = false;

} // namespace XML
} // namespace Kivo

#endif
