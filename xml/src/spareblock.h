#ifndef KIVO_XML_SPAREBLOCK_H
#define KIVO_XML_SPAREBLOCK_H

#include "kivo/threadspare.h"

#include <cstddef>
#include <memory>

namespace Kivo
{
namespace XML
{

// One block of memory kept per thread, with its size, for the next user of
// that size on the thread: what the name pool and the node arena of a
// small document's parse would otherwise allocate anew. Each Tag has its
// own block. A block given back where the thread has no spare (one made
// by no take() on it, or gone with the thread) is freed at once.
template <class Tag> class SpareBlock
{
public:
    // The thread's spare of size bytes, or null; the caller owns it.
    static unsigned char* take(std::size_t size)
    {
        Spare* pSpare = Spare::of(true);
        if (!pSpare || !pSpare->held || pSpare->parts.size != size)
            return nullptr;
        pSpare->held = false;
        return pSpare->parts.data.release();
    }

    // Keeps the block of size bytes (allocated with new[]) as the thread's
    // spare, freeing the one kept before.
    static void keep(unsigned char* p, std::size_t size)
    {
        std::unique_ptr<unsigned char[]> block(p);
        Spare* pSpare = Spare::of(false);
        if (!pSpare)
            return;
        pSpare->parts.data = std::move(block);
        pSpare->parts.size = size;
        pSpare->held = true;
    }

private:
    struct Block
    {
        std::unique_ptr<unsigned char[]> data;
        std::size_t size = 0;
    };
    using Spare = ThreadSpare<Block>;
};

} // namespace XML
} // namespace Kivo

#endif
