#ifndef KIVO_TYPES_H
#define KIVO_TYPES_H

#include <cstdint>

namespace Kivo {

// Fixed-width integers of the library interfaces. The 64-bit types are
// `long long` so that overloads over int, long and Int64 stay distinct.
using Int8 = std::int8_t;
using UInt8 = std::uint8_t;
using Int16 = std::int16_t;
using UInt16 = std::uint16_t;
using Int32 = std::int32_t;
using UInt32 = std::uint32_t;
using Int64 = long long;
using UInt64 = unsigned long long;
using IntPtr = std::intptr_t;
using UIntPtr = std::uintptr_t;

static_assert(sizeof(Int64) == 8 && sizeof(UInt64) == 8, "64-bit integers must have 64 bits");

} // namespace Kivo

// Byte order of the host, from the compiler; never assumed.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
#define KIVO_ARCH_BIG_ENDIAN 1
#elif defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define KIVO_ARCH_LITTLE_ENDIAN 1
#else
#error "cannot determine the byte order of the host"
#endif

#endif
