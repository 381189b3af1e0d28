/*
 * Rewrites line ends while text passes through a stream: CR, LF and CR LF each become the
 * configured newline text. The stream buffer does the work one character at a time, on the source
 * it reads from or the sink it writes to. The input and output converters get that buffer from a
 * common base and act as ordinary standard streams around it. A newline text other than the
 * default should be set before the first character passes.
 */
#include "kivo/lineendingconverter.h"

#include "kivo/bugcheck.h"

namespace Kivo
{

namespace
{
const char CR = '\r';
const char LF = '\n';
} // namespace

const std::string LineEnding::NEWLINE_DEFAULT("\n");
const std::string LineEnding::NEWLINE_CR("\r");
const std::string LineEnding::NEWLINE_CRLF("\r\n");
const std::string LineEnding::NEWLINE_LF("\n");

LineEndingConverterStreamBuf::LineEndingConverterStreamBuf(std::istream& istr)
    : _pIstr(&istr), _pOstr(nullptr), _newLine(LineEnding::NEWLINE_DEFAULT), _newLinePos(_newLine.size()),
      _lastChar(0)
{
}

LineEndingConverterStreamBuf::LineEndingConverterStreamBuf(std::ostream& ostr)
    : _pIstr(nullptr), _pOstr(&ostr), _newLine(LineEnding::NEWLINE_DEFAULT), _newLinePos(_newLine.size()),
      _lastChar(0)
{
}

LineEndingConverterStreamBuf::~LineEndingConverterStreamBuf() = default;

void LineEndingConverterStreamBuf::setNewLine(const std::string& newLineCharacters)
{
    _newLine = newLineCharacters;
    // A position equal to the size means nothing is pending, so any unread rest of the old newline
    // text is dropped.
    _newLinePos = _newLine.size();
}

LineEndingConverterStreamBuf::int_type LineEndingConverterStreamBuf::readFromDevice()
{
    KIVO_ASSERT_DEBUG(_pIstr);
    while (_newLinePos == _newLine.size())
    {
        // End of input takes the last branch and is returned like an ordinary character.
        int_type c = _pIstr->get();
        if (c == CR)
        {
            // peek() waits for the next character, so a CR LF split across
            // two reads of the source is still one line end.
            if (_pIstr->peek() == LF)
                _pIstr->get();
            _newLinePos = 0;
        }
        else if (c == LF)
        {
            _newLinePos = 0;
        }
        else
        {
            return c;
        }
        // An empty newline text leaves nothing pending: read on.
    }
    return charToInt(_newLine[_newLinePos++]);
}

LineEndingConverterStreamBuf::int_type LineEndingConverterStreamBuf::writeToDevice(char c)
{
    KIVO_ASSERT_DEBUG(_pOstr);
    // A CR writes the newline text at once, and an LF right after it writes nothing. With newline
    // "\n", the input 'a', CR, LF, 'b' comes out as 'a', LF, 'b', while LF, CR gives two line
    // ends.
    if (c == CR || (c == LF && _lastChar != CR))
        _pOstr->write(_newLine.data(), static_cast<std::streamsize>(_newLine.size()));
    if (c != CR && c != LF)
        _pOstr->put(c);
    _lastChar = c;
    return charToInt(c);
}

LineEndingConverterIOS::LineEndingConverterIOS(std::istream& istr) : _buf(istr)
{
    init(&_buf);
}

LineEndingConverterIOS::LineEndingConverterIOS(std::ostream& ostr) : _buf(ostr)
{
    init(&_buf);
}

LineEndingConverterIOS::~LineEndingConverterIOS() = default;

LineEndingConverterStreamBuf* LineEndingConverterIOS::rdbuf()
{
    return &_buf;
}

InputLineEndingConverter::InputLineEndingConverter(std::istream& istr)
    : LineEndingConverterIOS(istr), std::istream(&_buf)
{
}

InputLineEndingConverter::InputLineEndingConverter(std::istream& istr, const std::string& newLineCharacters)
    : LineEndingConverterIOS(istr), std::istream(&_buf)
{
    setNewLine(newLineCharacters);
}

InputLineEndingConverter::~InputLineEndingConverter() = default;

OutputLineEndingConverter::OutputLineEndingConverter(std::ostream& ostr)
    : LineEndingConverterIOS(ostr), std::ostream(&_buf)
{
}

OutputLineEndingConverter::OutputLineEndingConverter(std::ostream& ostr, const std::string& newLineCharacters)
    : LineEndingConverterIOS(ostr), std::ostream(&_buf)
{
    setNewLine(newLineCharacters);
}

OutputLineEndingConverter::~OutputLineEndingConverter() = default;

} // namespace Kivo
