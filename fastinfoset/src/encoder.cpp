#include "kivo/fastinfoset/encoder.h"

#include "kivo/bugcheck.h"
#include "kivo/fastinfoset/bitstreamwriter.h"
#include "kivo/fastinfoset/fisexception.h"

namespace Kivo
{
namespace FastInfoset
{

const UInt16 Encoder::DOCUMENTSTART;
const UInt16 Encoder::XMLDECLARATION;
const unsigned Encoder::MAXINT20;

namespace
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

// Picks the last form whose first value is not above val and writes it.
template <std::size_t N> void writeForm(BitStreamWriter& aWriter, const Form (&forms)[N], unsigned val)
{
    std::size_t i = N - 1;
    while (i > 0 && val < forms[i].first)
        --i;
    // Prefix and value in one field of at most 39 bits.
    const Form& f = forms[i];
    aWriter.write((static_cast<UInt64>(f.prefix) << f.valueBits) | (val - f.first),
                  f.prefixBits + f.valueBits);
}

// Integers (C.25 to C.28) by start position 1, 2, 3; the zero padding bits of
// the longest forms at positions 2 and 3 are part of the prefix.
const Form INT_POS1[] = {{1, 0x0, 1, 6}, {65, 0x2, 2, 13}, {8257, 0x6, 3, 20}};
const Form INT_POS2[] = {{1, 0x0, 1, 5}, {33, 0x4, 3, 11}, {2081, 0x5, 3, 19}, {526369, 0x6 << 7, 10, 20}};
const Form INT_POS3[] = {{1, 0x0, 1, 4}, {17, 0x4, 3, 10}, {1041, 0x5, 3, 18}, {263185, 0x6 << 6, 9, 20}};

// Non-empty octet-string lengths (C.22 to C.24) by start position 1, 4, 6.
const Form LEN_POS1[] = {{1, 0x0, 1, 6}, {65, 0x2 << 5, 7, 8}, {321, 0x3 << 5, 7, 32}};
const Form LEN_POS4[] = {{1, 0x0, 1, 3}, {9, 0x8, 4, 8}, {265, 0xC, 4, 32}};
const Form LEN_POS6[] = {{1, 0x0, 1, 1}, {3, 0x2, 2, 8}, {259, 0x3, 2, 32}};

} // namespace

void Encoder::documentPreHeader(BitStreamWriter& aWriter, bool writeXmlDecl)
{
    if (writeXmlDecl)
        aWriter.write("<?xml encoding='finf'?>");
    aWriter.write(DOCUMENTSTART, 16);
    aWriter.write(static_cast<UInt16>(0x0001), 16);
    aWriter.write(false);
}

void Encoder::integer(BitStreamWriter& aWriter, unsigned int val)
{
    int pos = aWriter.bitPos();
    // The shortest form at positions 1 to 3 (a 0 bit and val - 1 in the
    // rest of the octet), which small tables always use.
    if (pos >= 1 && pos <= 3 && val >= 1 && val <= (128u >> pos))
    {
        aWriter.write(static_cast<unsigned char>(val - 1), 8 - pos);
        return;
    }
    if (val > MAXINT20)
        throw FISEncodingException("Cannot encode integer value: too large, must be smaller than 2^20");
    if (val == 0 && pos != 1)
        throw FISEncodingException("Value zero must start on the second bit of a byte");
    if (pos == 0)
        throw FISEncodingException("Illegal bit position 0: Integers can never start there");
    if (pos == 5 || pos == 7)
        throw FISEncodingException(
            "Illegal bit position: No Integers are allowed to be written to pos 5 or 7.");
    if ((pos == 4 || pos == 6) && val > 256)
        throw FISEncodingException("Illegal bit position: Only Integers <= 256 can start at pos 4 or 6.");
    switch (pos)
    {
    case 1:
        if (val == 0)
            aWriter.write(static_cast<unsigned char>(0x7F), 7);
        else
            writeForm(aWriter, INT_POS1, val);
        break;
    case 2:
        writeForm(aWriter, INT_POS2, val);
        break;
    case 3:
        writeForm(aWriter, INT_POS3, val);
        break;
    default: // 4 or 6
        aWriter.write(static_cast<unsigned char>(val - 1), 8);
        return;
    }
    KIVO_ASSERT_DEBUG(aWriter.bitPos() == 0);
}

void Encoder::pad0ThenInteger(BitStreamWriter& aWriter, unsigned int val)
{
    if (aWriter.bitPos() != 0)
    {
        aWriter.write(false);
        integer(aWriter, val);
        return;
    }
    KIVO_ASSERT_DEBUG(val <= MAXINT20);
    if (val == 0)
        aWriter.write(static_cast<unsigned char>(0x7F), 8);
    else if (val <= 64)
        aWriter.write(static_cast<unsigned char>(val - 1), 8);
    else if (val <= 8256)
        aWriter.write(static_cast<unsigned short>((0x2u << 13) | (val - 65)), 16);
    else
        aWriter.write((0x6u << 20) | (val - 8257), 24);
}

void Encoder::lengthOfSequence(BitStreamWriter& aWriter, unsigned int length)
{
    if (aWriter.bitPos() != 0)
        throw FISEncodingException("Illegal startposition for a lengthOfSequence value");
    if (length == 0)
        throw FISEncodingException("Illegal value zero for lengthOfSequence");
    if (length > MAXINT20)
        throw FISEncodingException("Illegal value for lengthOfSequence: larger than 2^20");
    if (length <= 128)
        aWriter.write(static_cast<unsigned char>(length - 1), 8);
    else
        aWriter.write((0x8u << 20) | (length - 129), 24);
}

void Encoder::nonEmptyStringLength(BitStreamWriter& aWriter, unsigned int strLen)
{
    KIVO_ASSERT_DEBUG(strLen > 0);
    switch (aWriter.bitPos())
    {
    case 1:
        writeForm(aWriter, LEN_POS1, strLen);
        break;
    case 4:
        writeForm(aWriter, LEN_POS4, strLen);
        break;
    case 6:
        writeForm(aWriter, LEN_POS6, strLen);
        break;
    default:
        throw FISEncodingException("illegal position for nonEmptyOctetString encoding");
    }
    KIVO_ASSERT_DEBUG(aWriter.bitPos() == 0);
}

void Encoder::nonEmptyOctetString(BitStreamWriter& aWriter, const std::string& octets)
{
    if (octets.empty())
        throw FISEncodingException("Encoder::nonEmptyOctetString cannot encode empty strings");
    nonEmptyStringLength(aWriter, static_cast<unsigned>(octets.size()));
    aWriter.write(octets);
}

} // namespace FastInfoset
} // namespace Kivo
