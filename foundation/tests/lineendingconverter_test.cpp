/*
 * Checks that CR LF, lone CR and lone LF each become one configured line ending, whether text is
 * read through an input converter or written through an output converter. Two helpers run the same
 * input in both directions one character at a time, so a CR LF pair is split across two reads or
 * two writes. A last test switches the line ending in the middle of a read.
 */
#include "kivo/lineendingconverter.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <sstream>
#include <streambuf>

using namespace Kivo;

namespace
{

// Delivers its text one character per underflow, so every character lies
// at a buffer boundary of the source.
class TrickleStreamBuf : public std::streambuf
{
public:
    explicit TrickleStreamBuf(const std::string& text) : _text(text), _pos(0) {}

protected:
    int_type underflow() override
    {
        if (_pos == _text.size())
            return traits_type::eof();
        _c = _text[_pos++];
        // The get area points at the one-character member, so consuming it empties the area and
        // the next read comes back here.
        setg(&_c, &_c, &_c + 1);
        return traits_type::to_int_type(_c);
    }

private:
    std::string _text;
    std::string::size_type _pos;
    char _c = 0;
};

std::string readThrough(const std::string& input, const std::string* pNewLine)
{
    TrickleStreamBuf buf(input);
    std::istream istr(&buf);
    std::unique_ptr<InputLineEndingConverter> converter(
        pNewLine ? new InputLineEndingConverter(istr, *pNewLine) : new InputLineEndingConverter(istr));
    return std::string((std::istreambuf_iterator<char>(*converter)), std::istreambuf_iterator<char>());
}

std::string writeThrough(const std::string& input, const std::string* pNewLine)
{
    std::ostringstream ostr;
    std::unique_ptr<OutputLineEndingConverter> converter(
        pNewLine ? new OutputLineEndingConverter(ostr, *pNewLine) : new OutputLineEndingConverter(ostr));
    // One write per character, so a CR LF arrives in two writes.
    for (char c : input)
        converter->write(&c, 1);
    converter->flush();
    return ostr.str();
}

} // namespace

TEST(LineEndingConverterTest, EveryLineEndBecomesTheTarget)
{
    // Two CRs in a row are two line ends, and the closing CR has nothing after it, so its line end
    // must come out without a following character to settle it.
    const std::string input = "a\r\nb\rc\nd\r\re\n\nf\r";
    struct Case
    {
        const char* what;
        const std::string* pNewLine; // null: the default
        std::string expected;
    };
    const std::string empty;
    const Case cases[] = {
        {"LF", &LineEnding::NEWLINE_LF, "a\nb\nc\nd\n\ne\n\nf\n"},
        {"CR LF", &LineEnding::NEWLINE_CRLF, "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n\r\nf\r\n"},
        {"CR", &LineEnding::NEWLINE_CR, "a\rb\rc\rd\r\re\r\rf\r"},
        {"none", &empty, "abcdef"},
        {"default", nullptr, "a\nb\nc\nd\n\ne\n\nf\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readThrough(input, c.pNewLine), c.expected);
        EXPECT_EQ(writeThrough(input, c.pNewLine), c.expected);
    }
    EXPECT_EQ(LineEnding::NEWLINE_DEFAULT, "\n");
}

TEST(LineEndingConverterTest, SetNewLineDropsWhatIsPending)
{
    std::istringstream istr("a\nb");
    InputLineEndingConverter converter(istr, LineEnding::NEWLINE_CRLF);
    EXPECT_EQ(converter.get(), 'a');
    EXPECT_EQ(converter.get(), '\r');
    // Only the CR of the pair standing for the source's LF has been read; the switch discards the
    // LF still owed, so 'b' comes next.
    converter.setNewLine(LineEnding::NEWLINE_LF);
    EXPECT_EQ(converter.getNewLine(), "\n");
    EXPECT_EQ(converter.get(), 'b');
    EXPECT_EQ(converter.get(), EOF);
}
