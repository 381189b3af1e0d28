#ifndef KIVO_BINARYFORMAT_H
#define KIVO_BINARYFORMAT_H

// What the binary reader and writer share: when to flip, flipping any
// number through the unsigned integer of its size, and moving bytes as the
// stream's read and write do, through the buffer when the stream allows
// (kivo/binarybuffer.h, which the inline paths of both use too).

#include "kivo/binarybuffer.h"
#include "kivo/byteorder.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <istream>
#include <ostream>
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

// What std::istream::read does, through the buffer's virtual functions.
std::streamsize readBytesSlow(std::istream& in, char* buffer, std::streamsize length);

// What std::istream::read does, bytes read returned: end of input sets
// eofbit and failbit. A run already buffered is copied out at once.
inline std::streamsize readBytes(std::istream& in, char* buffer, std::streamsize length)
{
    if (const char* p = takeBuffered(in, length))
    {
        std::memcpy(buffer, p, static_cast<std::size_t>(length));
        return length;
    }
    return readBytesSlow(in, buffer, length);
}

// What std::ostream::write does, through the buffer's virtual functions.
void writeBytesSlow(std::ostream& out, const char* buffer, std::streamsize length);

// What std::ostream::write does: a short write sets badbit. A run that
// fits the buffer's room is copied in at once.
inline void writeBytes(std::ostream& out, const char* buffer, std::streamsize length)
{
    if (length > 0)
    {
        if (char* p = roomFor(out, length))
        {
            std::memcpy(p, buffer, static_cast<std::size_t>(length));
            commitWritten(out, length);
            return;
        }
    }
    writeBytesSlow(out, buffer, length);
}

} // namespace BinaryFormat
} // namespace Kivo

#endif
