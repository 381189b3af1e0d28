#ifndef KIVO_HEXDIGITS_H
#define KIVO_HEXDIGITS_H

#include <string>

namespace Kivo
{
namespace HexDigits
{

// Lower-case hexadecimal text of bytes, the form digests, UUIDs and node
// addresses are shown in.
inline void appendByte(std::string& str, unsigned char byte)
{
    static const char digits[] = "0123456789abcdef";
    str += digits[byte >> 4];
    str += digits[byte & 0x0F];
}

} // namespace HexDigits
} // namespace Kivo

#endif
