#include "httpchunkedbodyscan.h"

#include "kivo/ascii.h"
#include "kivo/net/httpchunkedstream.h"
#include "kivo/numberparser.h"

#include <algorithm>

namespace Kivo
{
namespace Net
{

HTTPChunkedBodyScan::Verdict HTTPChunkedBodyScan::scan(const char* begin, const char* end)
{
    for (const char* p = begin; p != end && _verdict == INCOMPLETE; ++p)
    {
        const char ch = *p;
        switch (_state)
        {
        case State::BEFORE_SIZE:
            if (Ascii::isSpace(static_cast<unsigned char>(ch)))
                break;
            _state = State::SIZE;
            [[fallthrough]];
        case State::SIZE:
            if (!Ascii::isHexDigit(static_cast<unsigned char>(ch)))
                sizeEnded(ch);
            else if (_digits.size() < HTTPChunkedStreamBuf::MAX_CHUNK_SIZE_DIGITS)
                _digits += ch;
            else
                _tooManyDigits = true;
            break;
        case State::SIZE_LINE:
            if (ch == '\n')
                sizeLineEnded();
            break;
        case State::DATA:
        {
            // The data is skipped, not looked at.
            const UInt64 taken = std::min<UInt64>(_dataDue, UInt64(end - p));
            _dataDue -= taken;
            p += taken - 1;
            if (_dataDue == 0)
                _state = State::BEFORE_SIZE;
            break;
        }
        case State::TRAILER_LINE_START:
            // A line that begins with CR or LF ends the trailer.
            if (ch == '\n')
                _verdict = COMPLETE;
            else if (ch == '\r')
                _state = State::LAST_LINE;
            else
            {
                _state = State::TRAILER_LINE;
                _lineLength = 1;
            }
            break;
        case State::TRAILER_LINE:
            if (ch != '\n')
                ++_lineLength;
            // The header stream ends after a line of two bytes, its LF
            // included.
            else if (_lineLength == 1)
                _verdict = COMPLETE;
            else
                _state = State::TRAILER_LINE_START;
            break;
        case State::LAST_LINE:
            if (ch == '\n')
                _verdict = COMPLETE;
            break;
        }
    }
    return _verdict;
}

void HTTPChunkedBodyScan::sizeEnded(char ch)
{
    unsigned size = 0;
    if (_tooManyDigits || !NumberParser::tryParseHex(_digits, size))
    {
        _verdict = MALFORMED;
        return;
    }
    _chunkSize = size;
    _digits.clear();
    if (ch == '\n')
        sizeLineEnded();
    else
        _state = State::SIZE_LINE;
}

void HTTPChunkedBodyScan::sizeLineEnded()
{
    if (_chunkSize == 0)
    {
        _state = State::TRAILER_LINE_START;
        return;
    }
    _state = State::DATA;
    _dataDue = _chunkSize;
}

} // namespace Net
} // namespace Kivo
