/*
 * Writes lists of UUIDs as 16 octets each and reads them back, with a space-separated text form
 * beside the binary one. An object keeps each UUID as its spelling in _uuids: write turns the
 * digits into octets, and createContent joins the spellings into _content. The constructors and
 * merge leave _content alone, so createContent must run before the text is wanted. The decode
 * methods all go through read, which hands each spelling to a sink.
 */
#include "kivo/fastinfoset/uuidencoding.h"

#include "kivo/exception.h"
#include "kivo/fastinfoset/bitstreamreader.h"
#include "kivo/fastinfoset/bitstreamwriter.h"
#include "kivo/fastinfoset/decoder.h"
#include "kivo/fastinfoset/encoder.h"
#include "kivo/fastinfoset/fiscontenthandler.h"
#include "kivo/fastinfoset/fisexception.h"
#include "kivo/numberformatter.h"
#include "kivo/stringfunctions.h"
#include "kivo/stringtokenizer.h"

namespace Kivo
{
namespace FastInfoset
{

namespace
{

const char* const EMPTY_MESSAGE = "Illegal (empty) data for UUIDEncoding";

} // namespace

UUIDEncoding::UUIDEncoding(const std::string& text)
{
    if (text.empty())
        throw FISEncodingException(EMPTY_MESSAGE);
    std::vector<Kivo::UUID> uuids;
    // parse reports a bad token by an empty list, so one bad UUID refuses the whole text.
    parse(text, uuids);
    if (uuids.empty())
        throw FISEncodingException("Illegal value string for UUIDEncoding");
    for (const auto& u : uuids)
        add(u);
}

UUIDEncoding::UUIDEncoding(const std::vector<Kivo::UUID>& uuids)
{
    if (uuids.empty())
        throw FISEncodingException(EMPTY_MESSAGE);
    for (const auto& u : uuids)
        add(u);
}

UUIDEncoding::UUIDEncoding(const Kivo::UUID& uuid)
{
    add(uuid);
}

UUIDEncoding::~UUIDEncoding() = default;

// The text form of a UUID is its usual spelling with lower-case digits, as
// the standard for UUIDs prescribes and other implementations write it.
void UUIDEncoding::add(const Kivo::UUID& uuid)
{
    _uuids.push_back(uuid.toString());
}

bool UUIDEncoding::merge(const Encoding& other)
{
    if (other.type() != type())
        return false;
    // Equal types make the cast valid. Text built earlier does not gain the merged UUIDs until
    // createContent runs again.
    const auto& more = static_cast<const UUIDEncoding&>(other)._uuids;
    _uuids.insert(_uuids.end(), more.begin(), more.end());
    return true;
}

void UUIDEncoding::write(BitStreamWriter& writer) const
{
    // The length counts octets and goes ahead of the data: three UUIDs give 48.
    Encoder::nonEmptyStringLength(writer, static_cast<unsigned>(16 * _uuids.size()));
    for (const auto& spelling : _uuids)
    {
        int high = -1;
        for (char c : spelling)
        {
            if (c == '-')
                continue;
            // Relies on the lower-case spelling made by add: 'a' gives 10, while 'A' would give
            // -22.
            int d = (c >= '0' && c <= '9') ? c - '0' : c - 'a' + 10;
            if (high < 0)
                high = d;
            else
            {
                // The 32 digits pair up into 16 octets. Hyphens are skipped without touching high,
                // so they never break a pair.
                writer.write(static_cast<unsigned char>((high << 4) | d), 8);
                high = -1;
            }
        }
    }
}

void UUIDEncoding::handle(FISContentHandler* pHandler) const
{
    if (!pHandler)
        return;
    for (const auto& spelling : _uuids)
        pHandler->encodedData(Kivo::UUID(spelling));
}

void UUIDEncoding::createContent()
{
    _content.clear();
    for (const auto& spelling : _uuids)
    {
        if (!_content.empty())
            _content += ' ';
        _content += spelling;
    }
}

void UUIDEncoding::parse(const std::string& text, std::vector<Kivo::UUID>& result)
{
    result.clear();
    StringTokenizer tokens(text, " ", 0);
    for (const auto& token : tokens)
    {
        // Only the text form itself is valid: any other spelling would not
        // come back as it was written.
        if (token.empty() || token != toLower(token))
        {
            result.clear();
            return;
        }
        // The UUID constructor throws on a malformed token; the exception ends here as an empty
        // result, which lets check answer without throwing.
        try
        {
            result.push_back(Kivo::UUID(token));
        }
        catch (const Kivo::Exception&)
        {
            result.clear();
            return;
        }
    }
}

int UUIDEncoding::check(const std::string& text)
{
    std::vector<Kivo::UUID> uuids;
    parse(text, uuids);
    // Empty or invalid text gives 0, and two valid UUIDs give 32.
    return static_cast<int>(16 * uuids.size());
}

void UUIDEncoding::encode(BitStreamWriter& writer, const std::string& text)
{
    Kivo::AutoPtr<UUIDEncoding> pEncoding(new UUIDEncoding(text));
    pEncoding->write(writer);
}

template <class Sink> void UUIDEncoding::read(BitStreamReader& reader, Sink sink)
{
    unsigned length = 0;
    Decoder::nonEmptyStringLength(reader, length);
    // A length of 20 leaves 4 octets over and is refused before any value is read.
    if (length % 16 != 0)
        throw FISEncodingException("Illegal size entry for Kivo::UUID value");
    // Bit widths of the five hyphen-separated groups, 128 in all. At four bits a digit they give
    // the usual 8, 4, 4, 4 and 12 digits.
    static const int GROUP_BITS[] = {32, 16, 16, 16, 48};
    for (unsigned i = 0; i < length / 16; ++i)
    {
        std::string spelling;
        for (int g = 0; g < 5; ++g)
        {
            UInt64 bits = 0;
            if (!reader.read(bits, GROUP_BITS[g]))
                throw FISParseException("Unexpected end of stream while reading encoded values");
            if (g > 0)
                spelling += '-';
            spelling += toLower(NumberFormatter::formatHex(bits, GROUP_BITS[g] / 4));
        }
        // Each UUID is handed on as soon as it is read, so if the input ends early the sink has
        // already received those before it.
        sink(spelling);
    }
}

void UUIDEncoding::decode(BitStreamReader& reader, std::vector<Kivo::UUID>& result)
{
    result.clear();
    read(reader, [&](const std::string& spelling) { result.push_back(Kivo::UUID(spelling)); });
}

void UUIDEncoding::decode(BitStreamReader& reader, std::string& text)
{
    text.clear();
    read(reader,
         [&](const std::string& spelling)
         {
             if (!text.empty())
                 text += ' ';
             text += spelling;
         });
}

Encoding::Ptr UUIDEncoding::decode(BitStreamReader& reader)
{
    std::vector<Kivo::UUID> uuids;
    decode(reader, uuids);
    Kivo::AutoPtr<UUIDEncoding> pEncoding(new UUIDEncoding(uuids));
    // The constructor fills only _uuids; without this call the decoded object would have no text.
    pEncoding->createContent();
    return pEncoding;
}

} // namespace FastInfoset
} // namespace Kivo
