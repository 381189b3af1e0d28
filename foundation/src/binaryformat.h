#ifndef KIVO_BINARYFORMAT_H
#define KIVO_BINARYFORMAT_H

// What the binary reader and writer share: when to flip, and flipping any
// number through the unsigned integer of its size.

#include "kivo/byteorder.h"

#include <cstring>
#include <type_traits>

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

template <std::size_t N> struct UIntOfSize;
template <> struct UIntOfSize<2>
{
    using Type = UInt16;
};
template <> struct UIntOfSize<4>
{
    using Type = UInt32;
};
template <> struct UIntOfSize<8>
{
    using Type = UInt64;
};

// Reverses the bytes of a 2-, 4- or 8-byte number, floats included.
template <class T> T flip(T value)
{
    static_assert(std::is_arithmetic<T>::value, "numbers only");
    using U = typename UIntOfSize<sizeof(T)>::Type;
    U bits;
    std::memcpy(&bits, &value, sizeof(T));
    bits = ByteOrder::flipBytes(bits);
    std::memcpy(&value, &bits, sizeof(T));
    return value;
}

} // namespace BinaryFormat
} // namespace Kivo

#endif
