/*
 * Holds bit mask tables and thin wrappers that convert UTF-16 octets to UTF-8 and whole documents
 * between XML and Fast Infoset, the latter through Converter.
 */
#include "kivo/fastinfoset/utility.h"

#include "kivo/fastinfoset/converter.h"
#include "kivo/textconverter.h"
#include "kivo/utf16encoding.h"
#include "kivo/utf8encoding.h"

namespace Kivo
{
namespace FastInfoset
{

UInt8 Utility::pow2[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
UInt8 Utility::revertedPow2[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
// Both mask tables are indexed by a bit count from 0 to 8: highBitMask[3] is 0xE0, lowBitMask[3]
// is 0x07.
UInt8 Utility::highBitMask[9] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};
UInt8 Utility::lowBitMask[9] = {0x00, 0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF};

void Utility::utf16ToUTF8(const std::string& octets, std::string& text)
{
    // The octets are read as big-endian whatever the byte order of the host.
    UTF16Encoding utf16(UTF16Encoding::BYTE_ORDER_BIG);
    UTF8Encoding utf8;
    TextConverter converter(utf16, utf8, '?');
    converter.convert(octets, text);
}

void Utility::convertToFIS(std::istream& xml, std::ostream& fis, int maxIndexedStringLength)
{
    Converter::convertToFIS(xml, fis, maxIndexedStringLength, 0);
}

void Utility::convertToXML(std::istream& fis, std::ostream& xml)
{
    Converter::convertToXML(fis, xml, 1);
}

} // namespace FastInfoset
} // namespace Kivo
