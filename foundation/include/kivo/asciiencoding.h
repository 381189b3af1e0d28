#ifndef KIVO_ASCIIENCODING_H
#define KIVO_ASCIIENCODING_H

#include "kivo/singlebyteencoding.h"

namespace Kivo
{

// US-ASCII: bytes 0x00 to 0x7F. Name "ASCII".
class ASCIIEncoding : public SingleByteEncoding
{
public:
    ASCIIEncoding();
};

} // namespace Kivo

#endif
