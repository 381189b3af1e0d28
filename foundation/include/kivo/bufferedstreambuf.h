#ifndef KIVO_BUFFEREDSTREAMBUF_H
#define KIVO_BUFFEREDSTREAMBUF_H

#include "kivo/bufferedstreambufbase.h"

#include <string>

namespace Kivo
{

// A stream buffer with one block, used either for reading (mode in) or for
// writing (mode out). A derived class overrides readFromDevice() or
// writeToDevice() to move whole blocks to and from its device. The buffer is
// not flushed on destruction: a derived class that must deliver pending
// output syncs in its own close or destructor.
template <typename ch, typename tr = std::char_traits<ch>, typename ba = BufferAllocator<ch>>
class BasicBufferedStreamBuf : public BasicBufferedStreamBufBase<ch, tr, ba>
{
public:
    // bufferSize must exceed the put-back room (4 characters).
    BasicBufferedStreamBuf(std::streamsize bufferSize, std::ios::openmode mode)
        : BasicBufferedStreamBufBase<ch, tr, ba>(bufferSize, mode, false)
    {
    }
};

using BufferedStreamBuf = BasicBufferedStreamBuf<char>;

} // namespace Kivo

#endif
