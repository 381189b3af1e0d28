/*
 * Walks a chunked body through size line, data and line end for each chunk, and through the
 * trailer after the chunk of size zero. Position, digits and remaining data live in members, so
 * the input may be cut at any byte and the next scan() call carries on from there.
 */
#include "kivo/net/httpchunkedbodyscan.h"

#include "kivo/ascii.h"
#include "kivo/net/httpchunkedstream.h"
#include "kivo/numberparser.h"

#include <algorithm>

namespace Kivo
{
namespace Net
{

namespace
{

bool isBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

} // namespace

// For "3\r\nabc\r\n0\r\n\r\n" the size 3 leads to three skipped bytes, the size 0 to the trailer,
// and the empty line to COMPLETE. Any verdict but INCOMPLETE is final.
HTTPChunkedBodyScan::Verdict HTTPChunkedBodyScan::scan(const char* begin, const char* end)
{
    for (const char* p = begin; p != end && _verdict == INCOMPLETE; ++p)
    {
        const char ch = *p;
        const bool hexDigit = Ascii::isHexDigit(static_cast<unsigned char>(ch));
        switch (_state)
        {
        case State::SIZE_START:
        case State::SIZE:
            // The first byte that is no digit ends the size: sizeEnded() parses the digits, then
            // that byte picks the next state. With no digit before it the size is malformed.
            if (hexDigit)
            {
                if (_digits.size() < HTTPChunkedStreamBuf::MAX_CHUNK_SIZE_DIGITS)
                    _digits += ch;
                else
                    _tooManyDigits = true;
                _state = State::SIZE;
            }
            else if (_state == State::SIZE_START || !sizeEnded())
                _verdict = MALFORMED;
            else if (ch == '\r')
                _state = State::SIZE_LF;
            else if (ch == ';')
                _state = State::EXTENSIONS;
            else if (isBlank(ch))
                _state = State::SIZE_BLANKS;
            else
                _verdict = MALFORMED;
            break;
        case State::SIZE_BLANKS:
            if (ch == ';')
                _state = State::EXTENSIONS;
            else if (!isBlank(ch))
                _verdict = MALFORMED;
            break;
        case State::EXTENSIONS:
            // Any text but control characters (HT aside) up to the CR.
            if (ch == '\r')
                _state = State::SIZE_LF;
            else if ((static_cast<unsigned char>(ch) < 0x20 && ch != '\t') || ch == 0x7F ||
                     ++_extensionsLength > MAX_EXTENSIONS_LENGTH)
                _verdict = MALFORMED;
            break;
        case State::SIZE_LF:
            if (ch == '\n')
                sizeLineEnded();
            else
                _verdict = MALFORMED;
            break;
        case State::DATA:
        {
            // The data is skipped, not looked at.
            const UInt64 taken = std::min<UInt64>(_dataDue, UInt64(end - p));
            // At least one byte is due here, as a chunk of size zero never enters DATA. With 5 due
            // and 3 left in the buffer, 3 are taken and 2 remain for the next call; p stops on the
            // last byte taken because the loop itself steps once more.
            _dataDue -= taken;
            p += taken - 1;
            if (_dataDue == 0)
                _state = State::DATA_CR;
            break;
        }
        case State::DATA_CR:
            if (ch == '\r')
                _state = State::DATA_LF;
            else
                _verdict = MALFORMED;
            break;
        case State::DATA_LF:
            if (ch == '\n')
                _state = State::SIZE_START;
            else
                _verdict = MALFORMED;
            break;
        case State::TRAILER_LINE_START:
            // A line that holds only its line end ends the trailer.
            if (ch == '\n')
                _verdict = COMPLETE;
            else if (ch == '\r')
                _state = State::LAST_LF;
            else
                _state = State::TRAILER_LINE;
            break;
        case State::TRAILER_LINE:
            if (ch == '\n')
                _state = State::TRAILER_LINE_START;
            break;
        case State::LAST_LF:
            _verdict = ch == '\n' ? COMPLETE : MALFORMED;
            break;
        }
    }
    return _verdict;
}

bool HTTPChunkedBodyScan::sizeEnded()
{
    unsigned size = 0;
    // Surplus digits were not stored, so the flag has to be tested before the shortened text is
    // parsed.
    if (_tooManyDigits || !NumberParser::tryParseHex(_digits, size))
        return false;
    _chunkSize = size;
    _digits.clear();
    // Starting anew here makes the extension limit apply to each size line separately.
    _extensionsLength = 0;
    return true;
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
