/*
 * Turns hexadecimal and base64 text into octets for a Fast Infoset document and back.
 * OctetEncoding does the shared checking, merging, writing and reading, and leaves the spelling to
 * a traits class with toOctets and toText. Objects hold raw octets in _content, so text is parsed
 * once on construction and spelled again only for an XML handler. The static encode and decode
 * methods that take a string go straight between text and bit stream.
 */
#include "kivo/fastinfoset/octetencoding.h"

#include "kivo/base64decoder.h"
#include "kivo/base64encoder.h"
#include "kivo/bugcheck.h"
#include "kivo/fastinfoset/decoder.h"
#include "kivo/fastinfoset/encoder.h"
#include "kivo/fastinfoset/fiscontenthandler.h"
#include "kivo/fastinfoset/fisexception.h"
#include "kivo/memorystream.h"
#include "kivo/xml/contenthandler.h"

#include <sstream>

namespace Kivo
{
namespace FastInfoset
{

// 1 and 2 are the indexes the Fast Infoset standard gives to its built-in hexadecimal and base64
// algorithms.
const unsigned HexTraits::TYPE = 1;
const char* const HexTraits::EMPTY_MESSAGE = "Zero-length data for hex encoding";
const char* const HexTraits::INVALID_MESSAGE = "Invalid hex-encoded data";
const unsigned Base64Traits::TYPE = 2;
const char* const Base64Traits::EMPTY_MESSAGE = "Zero-length data for dword encoding";
const char* const Base64Traits::INVALID_MESSAGE = "Invalid base64-encoded data";

namespace
{

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

// Pairs of hexadecimal digits, white space between them skipped. (A small
// private codec: the foundation has no hexadecimal stream pair yet.)
bool HexTraits::toOctets(const std::string& text, std::string& octets)
{
    // high holds the first digit of an open pair, or -1 between pairs. "4a" gives 4, then (4 << 4)
    // | 10 = 0x4A.
    int high = -1;
    for (char c : text)
    {
        if (isBlank(c))
            continue;
        int d = hexDigit(c);
        if (d < 0)
            return false;
        if (high < 0)
            high = d;
        else
        {
            octets += static_cast<char>((high << 4) | d);
            high = -1;
        }
    }
    // A digit left without its partner makes the text invalid: "1 2 3" ends with 3 still open.
    // Octets appended before a failure stay in the string.
    return high < 0;
}

void HexTraits::toText(const std::string& octets, std::string& text)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    text.reserve(text.size() + 2 * octets.size());
    for (char c : octets)
    {
        // Without the cast a char above 0x7F may be negative, and the shift would then index
        // before the table.
        unsigned char o = static_cast<unsigned char>(c);
        text += DIGITS[o >> 4];
        text += DIGITS[o & 0x0F];
    }
}

bool Base64Traits::toOctets(const std::string& text, std::string& octets)
{
    MemoryInputStream source(text.data(), text.size());
    Base64Decoder decoder(source);
    char c = 0;
    while (decoder.get(c))
        octets += c;
    // The loop stops at the end of the text as well as on malformed input, so the stream state
    // decides which it was.
    return decoder.eof() && !decoder.bad();
}

void Base64Traits::toText(const std::string& octets, std::string& text)
{
    std::ostringstream ostr;
    Base64Encoder encoder(ostr);
    encoder.rdbuf()->setLineLength(0);
    encoder.write(octets.data(), static_cast<std::streamsize>(octets.size()));
    // Base64 spells three octets at a time, and a shorter last group can be padded only once the
    // end is known, so the encoder is closed before the text is taken.
    encoder.close();
    text += ostr.str();
}

template <class Traits> OctetEncoding<Traits>::OctetEncoding() = default;

template <class Traits> OctetEncoding<Traits>::OctetEncoding(const std::string& text)
{
    if (text.empty())
        throw FISEncodingException(Traits::EMPTY_MESSAGE);
    _content.reserve(text.size());
    if (!Traits::toOctets(text, _content))
        throw FISEncodingException(Traits::INVALID_MESSAGE);
    // A text of white space only spells no octets, and the format has no
    // empty encoded string.
    if (_content.empty())
        throw FISEncodingException(Traits::EMPTY_MESSAGE);
}

template <class Traits>
OctetEncoding<Traits>::OctetEncoding(const char* data, unsigned length) : Encoding(data, length)
{
    if (length == 0)
        throw FISEncodingException(Traits::EMPTY_MESSAGE);
}

template <class Traits> OctetEncoding<Traits>::~OctetEncoding() = default;

template <class Traits> bool OctetEncoding<Traits>::merge(const Encoding& other)
{
    if (other.type() != type())
        return false;
    // Joining works because both sides hold octets; two base64 texts could not be joined this way,
    // as the first may end in padding.
    _content += other.content();
    return true;
}

template <class Traits> void OctetEncoding<Traits>::write(BitStreamWriter& writer) const
{
    KIVO_ASSERT_DEBUG(!_content.empty());
    Encoder::nonEmptyOctetString(writer, _content);
}

template <class Traits> void OctetEncoding<Traits>::handle(FISContentHandler* pHandler) const
{
    if (pHandler)
        pHandler->binaryData(_content.data(), static_cast<unsigned>(_content.size()));
}

template <class Traits> void OctetEncoding<Traits>::handle(Kivo::XML::ContentHandler* pHandler) const
{
    if (!pHandler)
        return;
    std::string text;
    Traits::toText(_content, text);
    pHandler->characters(text.data(), 0, static_cast<int>(text.size()));
}

template <class Traits> int OctetEncoding<Traits>::check(const std::string& text)
{
    if (text.empty())
        return -1;
    std::string octets;
    if (!Traits::toOctets(text, octets))
        return -1;
    // Counts octets, not characters: "ABCD" is 2 as hexadecimal and 3 as base64. White space alone
    // gives 0 as hexadecimal, unlike the -1 for invalid text.
    return static_cast<int>(octets.size());
}

template <class Traits> void OctetEncoding<Traits>::encode(BitStreamWriter& writer, const std::string& text)
{
    Kivo::AutoPtr<OctetEncoding> pEncoding(new OctetEncoding(text));
    pEncoding->write(writer);
}

template <class Traits> Encoding::Ptr OctetEncoding<Traits>::decode(BitStreamReader& reader)
{
    // The default constructor allows the empty content that the others refuse; the decoder then
    // fills _content directly.
    Kivo::AutoPtr<OctetEncoding> pEncoding(new OctetEncoding);
    Decoder::nonEmptyOctetString(reader, pEncoding->_content);
    return pEncoding;
}

template <class Traits> void OctetEncoding<Traits>::decode(BitStreamReader& reader, std::string& text)
{
    std::string octets;
    Decoder::nonEmptyOctetString(reader, octets);
    text.clear();
    Traits::toText(octets, text);
}

// The member templates are defined only in this source file, so each traits class needs its
// instantiation here or its users will not link.
template class OctetEncoding<HexTraits>;
template class OctetEncoding<Base64Traits>;

} // namespace FastInfoset
} // namespace Kivo
