/*
 * Copies a stream into another stream or a string and returns the number of characters taken from
 * the input. The buffered forms share copyBlocks and give it two callables: one stores a block,
 * the other tells whether to read on.
 */
#include "kivo/streamcopier.h"

#include "kivo/buffer.h"
#include "kivo/bugcheck.h"

namespace Kivo
{

namespace
{

// Reads blocks from istr and hands each to sink while keepGoing() holds.
template <class Sink, class KeepGoing>
std::streamsize copyBlocks(std::istream& istr, std::size_t bufferSize, Sink sink, KeepGoing keepGoing)
{
    KIVO_ASSERT(bufferSize > 0);

    Buffer<char> buffer(bufferSize);
    const std::streamsize blockSize = static_cast<std::streamsize>(bufferSize);
    std::streamsize total = 0;
    istr.read(buffer.begin(), blockSize);
    std::streamsize n = istr.gcount();
    // The count decides, not the stream state: a short last block sets eof and fail but still has
    // to be stored. Ten characters in blocks of four arrive as 4, 4 and 2.
    while (n > 0)
    {
        total += n;
        sink(buffer.begin(), n);
        if (keepGoing())
        {
            istr.read(buffer.begin(), blockSize);
            n = istr.gcount();
        }
        else
        {
            n = 0;
        }
    }
    return total;
}

} // namespace

std::streamsize StreamCopier::copyStream(std::istream& istr, std::ostream& ostr, std::size_t bufferSize)
{
    return copyBlocks(
        istr, bufferSize, [&ostr](const char* p, std::streamsize n) { ostr.write(p, n); },
        [&istr, &ostr] { return istr.good() && ostr.good(); });
}

std::streamsize StreamCopier::copyToString(std::istream& istr, std::string& str, std::size_t bufferSize)
{
    return copyBlocks(
        istr, bufferSize,
        [&str](const char* p, std::streamsize n) { str.append(p, static_cast<std::size_t>(n)); },
        [&istr] { return istr.good(); });
}

std::streamsize StreamCopier::copyStreamUnbuffered(std::istream& istr, std::ostream& ostr)
{
    std::streamsize total = 0;
    char c = 0;
    istr.get(c);
    // A failed get ends the loop before c is counted or written.
    while (istr && ostr)
    {
        ++total;
        ostr.put(c);
        istr.get(c);
    }
    return total;
}

} // namespace Kivo
