#ifndef KIVO_FASTINFOSET_FIELDFORMS_H
#define KIVO_FASTINFOSET_FIELDFORMS_H

#include "kivo/types.h"

#include <cstddef>

namespace Kivo
{
namespace FastInfoset
{

// The variable-length fields of the format as bits: the encoder writes
// them, and the document writer joins them with the bits around them.
namespace FieldForms
{

// One form of a variable-length field: values from `first` on are written as
// `prefixBits` bits of `prefix` followed by `valueBits` bits of (value - first).
struct Form
{
    unsigned first;
    unsigned prefix;
    int prefixBits;
    int valueBits;
};

// Integers (C.25 to C.28) by start position 1, 2, 3; the zero padding bits of
// the longest forms at positions 2 and 3 are part of the prefix.
inline constexpr Form INT_POS1[] = {{1, 0x0, 1, 6}, {65, 0x2, 2, 13}, {8257, 0x6, 3, 20}};
inline constexpr Form INT_POS2[] = {
    {1, 0x0, 1, 5}, {33, 0x4, 3, 11}, {2081, 0x5, 3, 19}, {526369, 0x6 << 7, 10, 20}};
inline constexpr Form INT_POS3[] = {
    {1, 0x0, 1, 4}, {17, 0x4, 3, 10}, {1041, 0x5, 3, 18}, {263185, 0x6 << 6, 9, 20}};

// Non-empty octet-string lengths (C.22 to C.24) by start position 1, 4, 6.
inline constexpr Form LEN_POS1[] = {{1, 0x0, 1, 6}, {65, 0x2 << 5, 7, 8}, {321, 0x3 << 5, 7, 32}};
inline constexpr Form LEN_POS4[] = {{1, 0x0, 1, 3}, {9, 0x8, 4, 8}, {265, 0xC, 4, 32}};
inline constexpr Form LEN_POS6[] = {{1, 0x0, 1, 1}, {3, 0x2, 2, 8}, {259, 0x3, 2, 32}};

// The largest integer the integer fields hold.
const unsigned MAX_INTEGER = 1048576;

// The field of val (at least forms[0].first) in the last form whose first
// value is not above it: count (at most 39) bits in bits. Returns true.
template <std::size_t N> inline bool field(const Form (&forms)[N], unsigned val, UInt64& bits, int& count)
{
    // From the shortest form up: small values, the most common, stop first.
    std::size_t i = 0;
    while (i + 1 < N && val >= forms[i + 1].first)
        ++i;
    const Form& f = forms[i];
    bits = (static_cast<UInt64>(f.prefix) << f.valueBits) | (val - f.first);
    count = f.prefixBits + f.valueBits;
    return true;
}

// The field of a non-zero integer starting at bit position 1, 2 or 3; false
// for other positions and values, which the encoder refuses or writes itself.
inline bool integerField(int pos, unsigned val, UInt64& bits, int& count)
{
    if (val == 0 || val > MAX_INTEGER)
        return false;
    return pos == 1   ? field(INT_POS1, val, bits, count)
           : pos == 2 ? field(INT_POS2, val, bits, count)
                      : pos == 3 && field(INT_POS3, val, bits, count);
}

// The length field of a non-empty octet string starting at bit position 1,
// 4 or 6; false for other positions.
inline bool lengthField(int pos, unsigned length, UInt64& bits, int& count)
{
    return pos == 1   ? field(LEN_POS1, length, bits, count)
           : pos == 4 ? field(LEN_POS4, length, bits, count)
                      : pos == 6 && field(LEN_POS6, length, bits, count);
}

} // namespace FieldForms
} // namespace FastInfoset
} // namespace Kivo

#endif
