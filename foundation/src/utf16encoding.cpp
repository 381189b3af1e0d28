#include "kivo/utf16encoding.h"

namespace Kivo
{

namespace
{

const char* const utf16Names[] = {"UTF-16", "UTF16", nullptr};

// Every character starts with a two-byte unit; surrogate pairs are found by
// convertPartial and sequenceSize.
struct UTF16ByteMap
{
    TextEncoding::ByteMap map;
    UTF16ByteMap()
    {
        for (int& entry : map)
            entry = -2;
    }
};

const UTF16ByteMap utf16CharMap;

bool isHighSurrogate(int unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(int unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

UTF16Encoding::UTF16Encoding(ByteOrderType byteOrder) : _bigEndian(false)
{
    useByteOrder(byteOrder);
}

UTF16Encoding::UTF16Encoding(int byteOrderMark) : _bigEndian(false)
{
    useByteOrderMark(byteOrderMark);
}

UTF16Encoding::~UTF16Encoding() = default;

void UTF16Encoding::useByteOrder(ByteOrderType byteOrder)
{
#if defined(KIVO_ARCH_BIG_ENDIAN)
    _bigEndian = byteOrder != BYTE_ORDER_LITTLE;
#else
    _bigEndian = byteOrder == BYTE_ORDER_BIG;
#endif
}

void UTF16Encoding::useByteOrderMark(int byteOrderMark)
{
    // The mark was read in host order: 0xFEFF means the data is in host
    // order, anything else means the other one.
#if defined(KIVO_ARCH_BIG_ENDIAN)
    _bigEndian = byteOrderMark == 0xFEFF;
#else
    _bigEndian = byteOrderMark != 0xFEFF;
#endif
}

UTF16Encoding::ByteOrderType UTF16Encoding::byteOrder() const
{
    return _bigEndian ? BYTE_ORDER_BIG : BYTE_ORDER_LITTLE;
}

const char* UTF16Encoding::name() const
{
    return utf16Names[0];
}

bool UTF16Encoding::hasName(const std::string& encodingName) const
{
    return nameInList(encodingName, utf16Names);
}

const TextEncoding::ByteMap& UTF16Encoding::byteMap() const
{
    return utf16CharMap.map;
}

// Units are assembled from bytes in the data's order, so nothing here
// depends on the host's order.
namespace
{

int readUnit(const unsigned char* bytes, bool bigEndian)
{
    return bigEndian ? (bytes[0] << 8) | bytes[1] : (bytes[1] << 8) | bytes[0];
}

void writeUnit(int unit, unsigned char* bytes, bool bigEndian)
{
    unsigned char hi = static_cast<unsigned char>((unit >> 8) & 0xFF);
    unsigned char lo = static_cast<unsigned char>(unit & 0xFF);
    bytes[0] = bigEndian ? hi : lo;
    bytes[1] = bigEndian ? lo : hi;
}

} // namespace

int UTF16Encoding::convert(int ch, unsigned char* bytes, int length) const
{
    // Negative values and values above U+10FFFF have no UTF-16 form; taking
    // their low bits would turn them into some other character.
    if (ch < 0 || ch > 0x10FFFF)
        return 0;
    if (ch <= 0xFFFF)
    {
        if (bytes && length >= 2)
            writeUnit(ch, bytes, _bigEndian);
        return 2;
    }
    if (bytes && length >= 4)
    {
        int c = ch - 0x10000;
        writeUnit(0xD800 + ((c >> 10) & 0x3FF), bytes, _bigEndian);
        writeUnit(0xDC00 + (c & 0x3FF), bytes + 2, _bigEndian);
    }
    return 4;
}

int UTF16Encoding::convert(const unsigned char* bytes) const
{
    int first = readUnit(bytes, _bigEndian);
    if (!isHighSurrogate(first))
        return first;
    int second = readUnit(bytes + 2, _bigEndian);
    if (!isLowSurrogate(second))
        return -1;
    return ((first & 0x3FF) << 10) + (second & 0x3FF) + 0x10000;
}

int UTF16Encoding::convertPartial(const unsigned char* bytes, int length) const
{
    if (length < 2)
        return -2;
    int first = readUnit(bytes, _bigEndian);
    if (!isHighSurrogate(first))
        return first;
    if (length < 4)
        return -4;
    return convert(bytes);
}

int UTF16Encoding::sequenceSize(const unsigned char* bytes, int length) const
{
    if (_bigEndian)
    {
        // The high byte comes first, so one byte tells.
        if (length >= 1)
            return (bytes[0] >= 0xD8 && bytes[0] <= 0xDB) ? 4 : 2;
    }
    else if (length >= 2)
    {
        return isHighSurrogate(readUnit(bytes, false)) ? 4 : 2;
    }
    return -2;
}

} // namespace Kivo
