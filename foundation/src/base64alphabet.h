#ifndef KIVO_BASE64ALPHABET_H
#define KIVO_BASE64ALPHABET_H

namespace Kivo
{
namespace Base64Alphabet
{

// The alphabet of RFC 4648: index 0 to 63.
constexpr char ENCODING[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The pad character; it decodes as the value 0.
constexpr char PAD = '=';

// Marks a character outside the alphabet in the decoding table.
constexpr unsigned char INVALID = 0xFF;

} // namespace Base64Alphabet
} // namespace Kivo

#endif
