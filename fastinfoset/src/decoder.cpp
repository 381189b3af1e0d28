#include "kivo/fastinfoset/decoder.h"

#include "kivo/bugcheck.h"
#include "kivo/fastinfoset/bitstreamreader.h"
#include "kivo/fastinfoset/encoder.h"
#include "kivo/fastinfoset/fisexception.h"

namespace Kivo {
namespace FastInfoset {

namespace {

// Reads a field of `bits` bits and adds `offset` to it.
bool readPlus(BitStreamReader& aReader, int bits, unsigned high, unsigned offset, unsigned& val)
{
    unsigned b = 0;
    bool ok = aReader.read(b, bits);
    UInt64 sum = (static_cast<UInt64>(high) << bits) + b + offset;
    // A 32-bit field plus its offset can exceed every length the encoder
    // can write; such a document is malformed, not a short string.
    if (sum > 0xFFFFFFFFu)
        throw FISParseException("Illegal string length: larger than 2^32 - 1");
    val = static_cast<unsigned>(sum);
    return ok;
}

} // namespace

void Decoder::integer(BitStreamReader& aReader, unsigned int& val)
{
    val = 0;
    int pos = aReader.bitPos();
    bool ok = true;
    unsigned char a = 0;
    switch (pos)
    {
    case 0:
        throw FISEncodingException("Illegal bit position 0: Integers can never start there");
    case 5:
    case 7:
        throw FISEncodingException("Illegal bit position: No Integers are allowed to be read from pos 5 or 7.");
    case 1:
        ok = aReader.read(a, 7);
        if (!ok)
            break;
        if (a == 127)
            val = 0;
        else if (a <= 63)
            val = a + 1u;
        else if (a <= 95)
            ok = readPlus(aReader, 8, a & 0x1Fu, 65, val);
        else
            ok = readPlus(aReader, 16, a & 0x0Fu, 8257, val);
        break;
    case 2:
        ok = aReader.read(a, 6);
        if (!ok)
            break;
        if (a <= 31)
            val = a + 1u;
        else if (a <= 39)
            ok = readPlus(aReader, 8, a & 7u, 33, val);
        else if (a <= 47)
            ok = readPlus(aReader, 16, a & 7u, 2081, val);
        else
        {
            aReader.skip(4);
            ok = readPlus(aReader, 20, 0, 526369, val);
        }
        break;
    case 3:
        ok = aReader.read(a, 5);
        if (!ok)
            break;
        if (a <= 15)
            val = a + 1u;
        else if (a <= 19)
            ok = readPlus(aReader, 8, a & 3u, 17, val);
        else if (a <= 23)
            ok = readPlus(aReader, 16, a & 3u, 1041, val);
        else
        {
            aReader.skip(4);
            ok = readPlus(aReader, 20, 0, 263185, val);
        }
        break;
    default: // 4 or 6
        ok = aReader.read(a, 8);
        val = a + 1u;
        break;
    }
    if (!ok)
        throw FISParseException("Unexpected end of stream while reading integer");
}

void Decoder::lengthOfSequence(BitStreamReader& aReader, unsigned int& length)
{
    if (aReader.bitPos() != 0)
        throw FISEncodingException("Illegal startposition for a lengthOfSequence value");
    unsigned char first = 0;
    bool ok = aReader.peek(first, 1);
    if (ok && first == 0)
    {
        unsigned char b = 0;
        ok = aReader.read(b, 8);
        length = b + 1u;
    }
    else if (ok)
    {
        unsigned v = 0;
        ok = aReader.read(v, 24);
        length = (v & 0xFFFFFu) + 129;
    }
    if (!ok)
        throw FISParseException("Unexpected end of stream while parsing sequence length");
}

void Decoder::nonEmptyStringLength(BitStreamReader& aReader, unsigned int& strLen)
{
    // Per start position: the width of the discriminant, its largest value
    // for the short form, the value selecting the 8-bit form and the offsets.
    struct Layout
    {
        int bits;
        unsigned shortMax;
        unsigned mediumTag;
        unsigned mediumOffset;
        unsigned longOffset;
    };
    static const Layout POS1 = {7, 63, 64, 65, 321};
    static const Layout POS4 = {4, 7, 8, 9, 265};
    static const Layout POS6 = {2, 1, 2, 3, 259};
    const Layout* pLayout = nullptr;
    switch (aReader.bitPos())
    {
    case 1:
        pLayout = &POS1;
        break;
    case 4:
        pLayout = &POS4;
        break;
    case 6:
        pLayout = &POS6;
        break;
    default:
        throw FISEncodingException("illegal position for nonEmptyOctetString encoding");
    }
    unsigned v = 0;
    bool ok = aReader.read(v, pLayout->bits);
    if (ok)
    {
        if (v <= pLayout->shortMax)
            strLen = v + 1;
        else if (v == pLayout->mediumTag)
            ok = readPlus(aReader, 8, 0, pLayout->mediumOffset, strLen);
        else
            ok = readPlus(aReader, 32, 0, pLayout->longOffset, strLen);
    }
    if (!ok)
        throw FISParseException("Unexpected end of stream while parsing string length");
    KIVO_ASSERT_DEBUG(aReader.bitPos() == 0);
}

void Decoder::nonEmptyOctetString(BitStreamReader& aReader, std::string& octets)
{
    unsigned len = 0;
    nonEmptyStringLength(aReader, len);
    if (!aReader.read(octets, len))
        throw FISParseException("Unexpected end of stream while reading octet string");
}

} // namespace FastInfoset
} // namespace Kivo
