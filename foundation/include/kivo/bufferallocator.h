#ifndef KIVO_BUFFERALLOCATOR_H
#define KIVO_BUFFERALLOCATOR_H

#include <ios>

namespace Kivo
{

// Where the buffered stream buffers get their blocks from. Another allocator
// with the same two static operations (for example one handing out blocks
// from a pool) can be given to the buffer templates instead.
template <typename ch> class BufferAllocator
{
public:
    using char_type = ch;

    static char_type* allocate(std::streamsize size) { return new char_type[static_cast<std::size_t>(size)]; }

    static void deallocate(char_type* ptr, std::streamsize /*size*/) noexcept { delete[] ptr; }
};

} // namespace Kivo

#endif
