#ifndef KIVO_BUFFEREDBIDIRECTIONALSTREAMBUF_H
#define KIVO_BUFFEREDBIDIRECTIONALSTREAMBUF_H

#include "kivo/bufferedstreambufbase.h"

#include <string>

namespace Kivo
{

// A stream buffer with separate read and write blocks of the same size, for
// devices that are read and written through one stream (files, sockets). The
// mode may hold both directions. A derived class that repositions its device
// syncs first and calls resetBuffers() after.
template <typename ch, typename tr = std::char_traits<ch>, typename ba = BufferAllocator<ch>>
class BasicBufferedBidirectionalStreamBuf : public BasicBufferedStreamBufBase<ch, tr, ba>
{
public:
    // bufferSize must exceed the put-back room (4 characters).
    BasicBufferedBidirectionalStreamBuf(std::streamsize bufferSize, std::ios::openmode mode)
        : BasicBufferedStreamBufBase<ch, tr, ba>(bufferSize, mode, true)
    {
    }
};

using BufferedBidirectionalStreamBuf = BasicBufferedBidirectionalStreamBuf<char>;

} // namespace Kivo

#endif
