#ifndef KIVO_BINARYFORMAT_H
#define KIVO_BINARYFORMAT_H

// What the binary reader and writer share besides kivo/binarybuffer.h:
// their stream byte orders and when a number's bytes must be reversed
// (which both do with std::reverse on their out-of-line paths).

#include "kivo/binarybuffer.h"
#include "kivo/byteorder.h"

namespace Kivo
{
namespace BinaryFormat
{

// The stream byte orders of BinaryReader and BinaryWriter.
enum
{
    BIG_ENDIAN_ORDER = 2,
    LITTLE_ENDIAN_ORDER = 3
};

// True when values in the given stream order must be reversed against the
// host's; the native order and unknown values never flip.
inline bool flipNeeded(int byteOrder)
{
    if (ByteOrder::isBigEndianHost())
        return byteOrder == LITTLE_ENDIAN_ORDER;
    return byteOrder == BIG_ENDIAN_ORDER;
}

} // namespace BinaryFormat
} // namespace Kivo

#endif
