#ifndef KIVO_ZLIBSTREAMIO_H
#define KIVO_ZLIBSTREAMIO_H

#include "kivo/exception.h"

#include <istream>
#include <ostream>
#include <zlib.h>

namespace Kivo
{
namespace ZlibStreamIO
{

// Size of the block exchanged with the wrapped stream.
const std::streamsize BLOCK_SIZE = 32768;

// Reads up to BLOCK_SIZE bytes from a good source into the block and points
// zlib's input at them; returns the count (0 when the source is done).
inline uInt refill(std::istream& istr, char* block, z_stream& zstr)
{
    std::streamsize n = 0;
    if (istr.good())
    {
        istr.read(block, BLOCK_SIZE);
        n = istr.gcount();
    }
    zstr.next_in = reinterpret_cast<Bytef*>(block);
    zstr.avail_in = static_cast<uInt>(n);
    return zstr.avail_in;
}

// Writes what zlib produced into the block to the destination and points
// zlib's output at the whole block again. A destination that fails throws
// IOException with zlib's text for the last result.
inline void drain(std::ostream& ostr, char* block, z_stream& zstr, int lastResult)
{
    std::streamsize produced = BLOCK_SIZE - std::streamsize(zstr.avail_out);
    if (produced > 0)
        ostr.write(block, produced);
    if (!ostr.good())
        throw IOException(zError(lastResult));
    zstr.next_out = reinterpret_cast<Bytef*>(block);
    zstr.avail_out = static_cast<uInt>(BLOCK_SIZE);
}

// Throws IOException with zlib's text unless result is one of the accepted.
inline void check(int result, int accepted1, int accepted2 = Z_OK)
{
    if (result != accepted1 && result != accepted2)
        throw IOException(zError(result));
}

} // namespace ZlibStreamIO
} // namespace Kivo

#endif
