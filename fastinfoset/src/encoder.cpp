/*
 * Writes the opening of a document and its integers and lengths as variable-size bit fields. The
 * form of a field depends on the value and often on the writer's current bit position, so earlier
 * writes decide which values are legal next. Illegal combinations mostly end in a
 * FISEncodingException before the field is written.
 */
#include "kivo/fastinfoset/encoder.h"

#include "kivo/bugcheck.h"
#include "kivo/fastinfoset/bitstreamwriter.h"
#include "kivo/fastinfoset/fisexception.h"

#include "fieldforms.h"

namespace Kivo
{
namespace FastInfoset
{

const UInt16 Encoder::DOCUMENTSTART;
const UInt16 Encoder::XMLDECLARATION;
const unsigned Encoder::MAXINT20;

void Encoder::documentPreHeader(BitStreamWriter& aWriter, bool writeXmlDecl)
{
    if (writeXmlDecl)
        aWriter.write("<?xml encoding='finf'?>");
    // These three writes make 33 bits, so from a byte boundary the next field starts at bit 1.
    aWriter.write(DOCUMENTSTART, 16);
    aWriter.write(static_cast<UInt16>(0x0001), 16);
    aWriter.write(false);
}

void Encoder::longerInteger(BitStreamWriter& aWriter, unsigned int val)
{
    int pos = aWriter.bitPos();
    if (val > MAXINT20)
        throw FISEncodingException("Cannot encode integer value: too large, must be smaller than 2^20");
    // Past this check zero occurs only at position 1, so the val - 1 further down cannot wrap
    // around.
    if (val == 0 && pos != 1)
        throw FISEncodingException("Value zero must start on the second bit of a byte");
    if (pos == 0)
        throw FISEncodingException("Illegal bit position 0: Integers can never start there");
    if (pos == 5 || pos == 7)
        throw FISEncodingException(
            "Illegal bit position: No Integers are allowed to be written to pos 5 or 7.");
    if ((pos == 4 || pos == 6) && val > 256)
        throw FISEncodingException("Illegal bit position: Only Integers <= 256 can start at pos 4 or 6.");
    UInt64 bits = 0;
    int count = 0;
    if (FieldForms::integerField(pos, val, bits, count))
        aWriter.write(bits, count);
    else if (pos == 1) // zero
        aWriter.write(static_cast<unsigned char>(0x7F), 7);
    else // 4 or 6
    {
        // Eight bits from position 4 or 6 end at that same position in the next byte, hence the
        // return before the alignment check. 256 is stored as 255.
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
    // On a byte boundary the padding bit and the integer go out in one write, the leading zero bit
    // being the padding. Each range starts again from zero: 64 gives 0x3F, 65 gives 0x4000, 8256
    // gives 0x5FFF and 8257 gives 0x600000.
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
    // The top bit tells the two forms apart: 128 becomes the byte 0x7F, 129 the three bytes
    // 0x800000.
    if (length <= 128)
        aWriter.write(static_cast<unsigned char>(length - 1), 8);
    else
        aWriter.write((0x8u << 20) | (length - 129), 24);
}

// The length field ends on a byte boundary, so the octets can follow directly. Callers must rule
// out zero first, as nonEmptyOctetString() does.
void Encoder::nonEmptyStringLength(BitStreamWriter& aWriter, unsigned int strLen)
{
    KIVO_ASSERT_DEBUG(strLen > 0);
    UInt64 bits = 0;
    int count = 0;
    if (!FieldForms::lengthField(aWriter.bitPos(), strLen, bits, count))
        throw FISEncodingException("illegal position for nonEmptyOctetString encoding");
    aWriter.write(bits, count);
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
