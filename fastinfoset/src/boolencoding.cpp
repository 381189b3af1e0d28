/*
 * Converts lists of booleans between text such as "true false", the bits of a Fast Infoset
 * document and calls to a content handler. In the document a list is an octet count, four bits
 * giving the number of unused bits at the end, one bit per value and the padding. write() and
 * read() are mirror images of this layout, and parse() and appendText() are the same pair for
 * text. An encoding object holds at least one value, since its constructors reject an empty list.
 */
#include "kivo/fastinfoset/boolencoding.h"

#include "kivo/fastinfoset/bitstreamreader.h"
#include "kivo/fastinfoset/bitstreamwriter.h"
#include "kivo/fastinfoset/decoder.h"
#include "kivo/fastinfoset/encoder.h"
#include "kivo/fastinfoset/fiscontenthandler.h"
#include "kivo/fastinfoset/fisexception.h"
#include "kivo/stringtokenizer.h"

namespace Kivo
{
namespace FastInfoset
{

const std::string BoolEncoding::VAL_TRUE("true");
const std::string BoolEncoding::VAL_FALSE("false");

namespace
{

const char* const EMPTY_BOOL_DATA = "Illegal (empty) data for BoolEncoding";

unsigned octetCount(std::size_t n)
{
    // The 4 is the unused-bits field and the 7 rounds up. Five values need (5 + 4 + 7) / 8 = 2
    // octets; twelve still fit in 2, thirteen take 3.
    return static_cast<unsigned>((n + 4 + 7) / 8);
}

void appendText(const std::vector<bool>& values, std::string& text)
{
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        if (i > 0)
            text += ' ';
        text += values[i] ? BoolEncoding::VAL_TRUE : BoolEncoding::VAL_FALSE;
    }
}

} // namespace

BoolEncoding::BoolEncoding(const std::string& text)
{
    if (text.empty())
        throw FISEncodingException(EMPTY_BOOL_DATA);
    parse(text, _values);
    if (_values.empty())
        throw FISEncodingException("Illegal value string for BoolEncoding");
}

BoolEncoding::BoolEncoding(const std::vector<bool>& values) : _values(values)
{
    if (_values.empty())
        throw FISEncodingException(EMPTY_BOOL_DATA);
}

BoolEncoding::BoolEncoding(bool value) : _values(1, value) {}

BoolEncoding::~BoolEncoding() = default;

bool BoolEncoding::merge(const Encoding& other)
{
    // This check is what makes the downcast below valid.
    if (other.type() != type())
        return false;
    const auto& more = static_cast<const BoolEncoding&>(other)._values;
    _values.insert(_values.end(), more.begin(), more.end());
    return true;
}

void BoolEncoding::write(BitStreamWriter& writer) const
{
    std::size_t n = _values.size();
    Encoder::nonEmptyStringLength(writer, octetCount(n));
    // For five values (5 + 4) % 8 is 1, so 7 bits are unused and 4 + 5 + 7 fills two octets. The
    // outer % 8 turns 8 into 0 when the values end exactly on a boundary, as with four.
    unsigned char unused = static_cast<unsigned char>((8 - (n + 4) % 8) % 8);
    writer.write(unused, 4);
    for (bool v : _values)
        writer.write(v);
    // Pads the last octet with zero bits; it also sends the buffered octets and flushes the
    // stream.
    writer.complete(false);
}

void BoolEncoding::handle(FISContentHandler* pHandler) const
{
    if (!pHandler)
        return;
    for (bool v : _values)
        pHandler->encodedData(static_cast<bool>(v));
}

void BoolEncoding::createContent()
{
    _content.clear();
    appendText(_values, _content);
}

void BoolEncoding::parse(const std::string& text, std::vector<bool>& values)
{
    values.clear();
    StringTokenizer tokens(text, " ", 0);
    for (const auto& token : tokens)
    {
        if (token == VAL_TRUE)
            values.push_back(true);
        else if (token == VAL_FALSE)
            values.push_back(false);
        else
        {
            // One wrong token voids the whole text, including the values before it. An empty
            // result is therefore how callers recognise text that is not a boolean list; "true 1"
            // gives one.
            values.clear();
            return;
        }
    }
}

int BoolEncoding::check(const std::string& text)
{
    std::vector<bool> values;
    parse(text, values);
    // 0 means the text cannot be encoded. Otherwise this is the size without the length prefix, so
    // "true false" gives 1.
    return values.empty() ? 0 : static_cast<int>(octetCount(values.size()));
}

void BoolEncoding::encode(BitStreamWriter& writer, const std::string& text)
{
    // The constructor throws on illegal text before anything reaches the writer.
    Kivo::AutoPtr<BoolEncoding> pEncoding(new BoolEncoding(text));
    pEncoding->write(writer);
}

void BoolEncoding::read(BitStreamReader& reader, std::vector<bool>& values)
{
    values.clear();
    unsigned length = 0;
    Decoder::nonEmptyStringLength(reader, length);
    unsigned char unused = 0;
    if (!reader.read(unused, 4))
        throw FISParseException("Unexpected end of stream while reading encoded values");
    // Two octets with 7 unused bits hold 16 - 4 - 7 = 5 values. The sum needs 64 bits, as eight
    // times a 32-bit length may not fit in 32. It turns negative when a single octet claims more
    // than 4 unused bits.
    Int64 n = 8 * static_cast<Int64>(length) - 4 - unused;
    if (n < 0)
        throw FISParseException("Illegal count of unused bits in boolean data");
    for (Int64 i = 0; i < n; ++i)
    {
        bool v = false;
        if (!reader.read(v))
            throw FISParseException("Unexpected end of stream while reading encoded values");
        values.push_back(v);
    }
    // The unused bits up to the octet boundary.
    reader.skipToByteStart();
}

Encoding::Ptr BoolEncoding::decode(BitStreamReader& reader)
{
    std::vector<bool> values;
    read(reader, values);
    Kivo::AutoPtr<BoolEncoding> pEncoding(new BoolEncoding(values));
    // The text form is not built by the constructor that takes values, so it is made here before
    // the encoding is handed out.
    pEncoding->createContent();
    return pEncoding;
}

void BoolEncoding::decode(BitStreamReader& reader, std::string& text)
{
    std::vector<bool> values;
    // Goes from bits to text without creating an encoding object.
    read(reader, values);
    text.clear();
    appendText(values, text);
}

} // namespace FastInfoset
} // namespace Kivo
