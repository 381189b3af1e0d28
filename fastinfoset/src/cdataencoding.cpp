/*
 * Carries character data through a Fast Infoset document as a plain, length-prefixed octet string
 * with no change to the octets. Objects hold the text in _content, which must not be empty, while
 * the static encode() and decode() work on strings directly. The length formats and the
 * short-input errors come from Encoder and Decoder.
 */
#include "kivo/fastinfoset/cdataencoding.h"

#include "kivo/bugcheck.h"
#include "kivo/fastinfoset/decoder.h"
#include "kivo/fastinfoset/encoder.h"
#include "kivo/fastinfoset/fiscontenthandler.h"
#include "kivo/fastinfoset/fisexception.h"

namespace Kivo
{
namespace FastInfoset
{

namespace
{

const char* const EMPTY_CDATA = "Illegal empty string for CDataEncoding";

} // namespace

CDataEncoding::CDataEncoding(const std::string& text) : Encoding(text)
{
    if (_content.empty())
        throw FISEncodingException(EMPTY_CDATA);
}

CDataEncoding::CDataEncoding(const char* data, int length)
{
    // A null pointer or a length of 0 or less leaves the content empty and ends in the exception
    // below.
    if (data && length > 0)
        _content.assign(data, static_cast<std::size_t>(length));
    if (_content.empty())
        throw FISEncodingException(EMPTY_CDATA);
}

CDataEncoding::~CDataEncoding() = default;

bool CDataEncoding::merge(const Encoding& other)
{
    if (other.type() != type())
        return false;
    _content += other.content();
    return true;
}

void CDataEncoding::write(BitStreamWriter& writer) const
{
    KIVO_ASSERT_DEBUG(!_content.empty());
    Encoder::nonEmptyOctetString(writer, _content);
}

void CDataEncoding::handle(FISContentHandler* pHandler) const
{
    if (pHandler)
        pHandler->characters(_content.data(), 0, static_cast<int>(_content.size()));
}

int CDataEncoding::check(const std::string& text)
{
    // 0 for empty text agrees with encode(), which refuses it.
    return static_cast<int>(text.size());
}

void CDataEncoding::encode(BitStreamWriter& writer, const std::string& text)
{
    // What an encoding made of the text would write, without making one.
    if (text.empty())
        throw FISEncodingException(EMPTY_CDATA);
    Encoder::nonEmptyOctetString(writer, text);
}

Encoding::Ptr CDataEncoding::decode(BitStreamReader& reader)
{
    std::string text;
    // A decoded length is at least 1, so the constructor's check for empty text does not fire on a
    // string that was read.
    Decoder::nonEmptyOctetString(reader, text);
    return new CDataEncoding(text);
}

void CDataEncoding::decode(BitStreamReader& reader, std::string& text)
{
    Decoder::nonEmptyOctetString(reader, text);
}

} // namespace FastInfoset
} // namespace Kivo
