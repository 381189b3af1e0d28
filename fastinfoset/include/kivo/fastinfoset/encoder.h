#ifndef KIVO_FASTINFOSET_ENCODER_H
#define KIVO_FASTINFOSET_ENCODER_H

#include "kivo/fastinfoset/bitstreamwriter.h"
#include "kivo/types.h"

#include <string>

namespace Kivo
{
namespace FastInfoset
{

// Writers of the building blocks of the binary format: the document's
// opening octets, integers that start inside an octet, sequence lengths and
// non-empty octet strings. Each checks that the writer stands where the
// block may start and raises FISEncodingException otherwise.
class Encoder
{
public:
    static const UInt16 DOCUMENTSTART = 0xE000;
    static const UInt16 XMLDECLARATION = 0x3C3F;
    static const unsigned MAXINT20 = 1048576;

    // Optional "<?xml encoding='finf'?>", identification, version and the
    // padding bit; leaves the writer at bit position 1.
    static void documentPreHeader(BitStreamWriter& aWriter, bool writeXmlDecl);
    // An integer starting at bit position 1, 2, 3, 4 or 6 (4 and 6: at most 256).
    // Inline for the shortest form at positions 1 to 3 (a 0 bit and val - 1
    // in the rest of the octet), which small tables always use.
    static void integer(BitStreamWriter& aWriter, unsigned int val)
    {
        int pos = aWriter.bitPos();
        if (pos >= 1 && pos <= 3 && val >= 1 && val <= (128u >> pos))
            aWriter.write(static_cast<unsigned char>(val - 1), 8 - pos);
        else
            longerInteger(aWriter, val);
    }
    // A 0 bit followed by an integer starting on the second bit.
    static void pad0ThenInteger(BitStreamWriter& aWriter, unsigned int val);
    // The number of items of a sequence, at an octet boundary.
    static void lengthOfSequence(BitStreamWriter& aWriter, unsigned int length);
    // The length prefix of a non-empty octet string, at bit position 1, 4 or 6.
    static void nonEmptyStringLength(BitStreamWriter& aWriter, unsigned int strLen);
    static void nonEmptyOctetString(BitStreamWriter& aWriter, const std::string& octets);

private:
    static void longerInteger(BitStreamWriter& aWriter, unsigned int val);
};

} // namespace FastInfoset
} // namespace Kivo

#endif
