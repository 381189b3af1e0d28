#ifndef KIVO_FASTINFOSET_ENCODER_H
#define KIVO_FASTINFOSET_ENCODER_H

#include "kivo/types.h"

#include <string>

namespace Kivo
{
namespace FastInfoset
{

class BitStreamWriter;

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
    static void integer(BitStreamWriter& aWriter, unsigned int val);
    // A 0 bit followed by an integer starting on the second bit.
    static void pad0ThenInteger(BitStreamWriter& aWriter, unsigned int val);
    // The number of items of a sequence, at an octet boundary.
    static void lengthOfSequence(BitStreamWriter& aWriter, unsigned int length);
    // The length prefix of a non-empty octet string, at bit position 1, 4 or 6.
    static void nonEmptyStringLength(BitStreamWriter& aWriter, unsigned int strLen);
    static void nonEmptyOctetString(BitStreamWriter& aWriter, const std::string& octets);
};

} // namespace FastInfoset
} // namespace Kivo

#endif
