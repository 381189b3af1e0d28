#ifndef KIVO_FASTINFOSET_UTILITY_H
#define KIVO_FASTINFOSET_UTILITY_H

#include "kivo/types.h"

#include <istream>
#include <ostream>
#include <string>

namespace Kivo
{
namespace FastInfoset
{

// Bit-size constants and bit-mask tables shared by the bit streams, encoder
// and parser, and the character conversions the reader needs.
class Utility
{
public:
    static const int SIZEOFCHARINBIT = 8;
    static const int SIZEOFINT16INBIT = 16;
    static const int SIZEOFINT32INBIT = 32;
    static const int SIZEOFINT64INBIT = 64;

    // pow2[i] = 2^i; revertedPow2[i] = 0x80 >> i.
    static UInt8 pow2[8];
    static UInt8 revertedPow2[8];
    // highBitMask[n] / lowBitMask[n]: the n highest / lowest bits set.
    static UInt8 highBitMask[9];
    static UInt8 lowBitMask[9];

    // Appends the big-endian UTF-16 octets, converted to UTF-8, to text.
    // Malformed sequences become '?'.
    static void utf16ToUTF8(const std::string& octets, std::string& text);

    // Converter::convertToFIS with options 0.
    static void convertToFIS(std::istream& xml, std::ostream& fis, int maxIndexedStringLength);
    // Converter::convertToXML with options 1.
    static void convertToXML(std::istream& fis, std::ostream& xml);
};

} // namespace FastInfoset
} // namespace Kivo

#endif
