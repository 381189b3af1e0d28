#ifndef KIVO_SEQUENCEDECODER_H
#define KIVO_SEQUENCEDECODER_H

#include "kivo/textencoding.h"

namespace Kivo
{

// Decodes the character at p in a buffer that ends at end and moves p past
// it. Returns the code point, or -1 for an invalid sequence; a sequence cut
// off by the end of the buffer is invalid and moves p to the end.
inline int decodeNext(const TextEncoding& encoding, const unsigned char*& p, const unsigned char* end)
{
    int n = encoding.convertPartial(p, 1);
    int read = 1;
    // Each round asks with more bytes (read < -n), so an encoding that asks
    // for what it already has cannot stall the loop.
    while (n < -1 && read < -n && end - p >= -n)
    {
        read = -n;
        n = encoding.convertPartial(p, read);
    }
    if (n < -1 && end - p < -n)
    {
        p = end;
        return -1;
    }
    p += read;
    return n < 0 ? -1 : n;
}

} // namespace Kivo

#endif
