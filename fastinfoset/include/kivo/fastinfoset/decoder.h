#ifndef KIVO_FASTINFOSET_DECODER_H
#define KIVO_FASTINFOSET_DECODER_H

#include "kivo/types.h"

#include <string>

namespace Kivo {
namespace FastInfoset {

class BitStreamReader;

// Readers of the building blocks the Encoder writes. A wrong start position
// raises FISEncodingException, an input that ends too early FISParseException.
class Decoder
{
public:
    static void integer(BitStreamReader& aReader, unsigned int& val);
    static void lengthOfSequence(BitStreamReader& aReader, unsigned int& length);
    static void nonEmptyStringLength(BitStreamReader& aReader, unsigned int& strLen);
    static void nonEmptyOctetString(BitStreamReader& aReader, std::string& octets);
};

} // namespace FastInfoset
} // namespace Kivo

#endif
