#ifndef KIVO_BYTEORDER_H
#define KIVO_BYTEORDER_H

#include "kivo/foundation.h"

namespace Kivo
{

// Byte reversal of 16-, 32- and 64-bit integers, and conversion between the
// host's order and network (big-endian) order. The host's order comes from
// the compiler (KIVO_ARCH_BIG_ENDIAN / KIVO_ARCH_LITTLE_ENDIAN).
class ByteOrder
{
public:
    static Int16 flipBytes(Int16 value) { return static_cast<Int16>(flipBytes(static_cast<UInt16>(value))); }
    static UInt16 flipBytes(UInt16 value) { return static_cast<UInt16>((value >> 8) | (value << 8)); }
    static Int32 flipBytes(Int32 value) { return static_cast<Int32>(flipBytes(static_cast<UInt32>(value))); }
    static UInt32 flipBytes(UInt32 value)
    {
        return ((value >> 24) & 0x000000FFu) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) |
               ((value << 24) & 0xFF000000u);
    }
    static Int64 flipBytes(Int64 value) { return static_cast<Int64>(flipBytes(static_cast<UInt64>(value))); }
    static UInt64 flipBytes(UInt64 value)
    {
        UInt32 hi = static_cast<UInt32>(value >> 32);
        UInt32 lo = static_cast<UInt32>(value & 0xFFFFFFFFu);
        return (static_cast<UInt64>(flipBytes(lo)) << 32) | flipBytes(hi);
    }

    // True when the host keeps the most significant byte first.
    static constexpr bool isBigEndianHost()
    {
#if defined(KIVO_ARCH_BIG_ENDIAN)
        return true;
#else
        return false;
#endif
    }

    static UInt16 toNetwork(UInt16 value)
    {
        return isBigEndianHost() ? value : flipBytes(value);
    }
    static UInt32 toNetwork(UInt32 value)
    {
        return isBigEndianHost() ? value : flipBytes(value);
    }
    static UInt16 fromNetwork(UInt16 value)
    {
        return toNetwork(value);
    }
    static UInt32 fromNetwork(UInt32 value)
    {
        return toNetwork(value);
    }

    ByteOrder() = delete;
};

} // namespace Kivo

#endif
