/*
 * Carries character data as plain octets without conversion: the text itself is the content, and
 * it passes to and from the stream as a non-empty octet string with its length in front. The
 * constructors taking text refuse empty input, because that length field starts at 1. The default
 * constructor leaves the content empty for decode to fill.
 */
#include "kivo/fastinfoset/nullencoding.h"

#include "kivo/bugcheck.h"
#include "kivo/fastinfoset/decoder.h"
#include "kivo/fastinfoset/encoder.h"
#include "kivo/fastinfoset/fiscontenthandler.h"
#include "kivo/fastinfoset/fisexception.h"

namespace Kivo
{
namespace FastInfoset
{

NullEncoding::NullEncoding()
{
    _content.reserve(1024);
}

NullEncoding::NullEncoding(const std::string& text) : Encoding(text)
{
    if (_content.empty())
        throw FISEncodingException("Illegal empty string for NullEncoding");
}

NullEncoding::NullEncoding(const char* data, int length)
{
    // A null pointer or a length of zero or less leaves the content empty and so ends in the
    // exception below.
    if (data && length > 0)
        _content.assign(data, static_cast<std::size_t>(length));
    if (_content.empty())
        throw FISEncodingException("Illegal empty string for NullEncoding");
}

NullEncoding::~NullEncoding() = default;

bool NullEncoding::merge(const Encoding& other)
{
    // A different type returns false with this content unchanged.
    if (other.type() != type())
        return false;
    _content += other.content();
    return true;
}

void NullEncoding::write(BitStreamWriter& writer) const
{
    const std::string& text = content();
    KIVO_ASSERT_DEBUG(!text.empty());
    Encoder::nonEmptyOctetString(writer, text);
}

void NullEncoding::handle(FISContentHandler* pHandler) const
{
    if (pHandler)
    {
        const std::string& text = content();
        pHandler->characters(text.data(), 0, static_cast<int>(text.size()));
    }
}

int NullEncoding::check(const std::string& text)
{
    // Any octet can be written, so the result is just the size; 0 marks empty text, which encode
    // must not be given.
    return static_cast<int>(text.size());
}

void NullEncoding::encode(BitStreamWriter& writer, const std::string& str)
{
    KIVO_ASSERT_DEBUG(!str.empty());
    Encoder::nonEmptyOctetString(writer, str);
}

Encoding::Ptr NullEncoding::decode(BitStreamReader& reader)
{
    Kivo::AutoPtr<NullEncoding> pEncoding(new NullEncoding);
    Decoder::nonEmptyOctetString(reader, pEncoding->_content);
    return pEncoding;
}

void NullEncoding::decode(BitStreamReader& reader, std::string& text)
{
    Decoder::nonEmptyOctetString(reader, text);
}

} // namespace FastInfoset
} // namespace Kivo
