/*
 * Converts text between two encodings while it is read from or written to another stream. In both
 * directions _buffer first gathers the bytes of one source character and then takes its encoded
 * form. Reading hands the encoded bytes out one per call; writing sends them on as soon as the
 * character is complete. The constructor fixes the direction by setting one of the two stream
 * pointers.
 */
#include "kivo/streamconverter.h"

#include "kivo/bugcheck.h"

namespace Kivo
{

StreamConverterBuf::StreamConverterBuf(std::istream& istr, const TextEncoding& inEncoding,
                                       const TextEncoding& outEncoding, int defaultChar)
    : _pIstr(&istr), _pOstr(nullptr), _inEncoding(inEncoding), _outEncoding(outEncoding),
      _defaultChar(defaultChar), _buffer(), _sequenceLength(0), _pos(0), _errors(0)
{
}

StreamConverterBuf::StreamConverterBuf(std::ostream& ostr, const TextEncoding& inEncoding,
                                       const TextEncoding& outEncoding, int defaultChar)
    : _pIstr(nullptr), _pOstr(&ostr), _inEncoding(inEncoding), _outEncoding(outEncoding),
      _defaultChar(defaultChar), _buffer(), _sequenceLength(0), _pos(0), _errors(0)
{
}

StreamConverterBuf::~StreamConverterBuf() = default;

// Overwrites the source bytes in _buffer with the target form of ch, or of the default character
// where ch has none. The result is 0 when neither has one.
int StreamConverterBuf::encode(int ch)
{
    int n = _outEncoding.convert(ch, _buffer, sizeof(_buffer));
    if (n == 0)
        n = _outEncoding.convert(_defaultChar, _buffer, sizeof(_buffer));
    KIVO_ASSERT(n <= static_cast<int>(sizeof(_buffer)));
    return n;
}

StreamConverterBuf::int_type StreamConverterBuf::readFromDevice()
{
    KIVO_ASSERT_DEBUG(_pIstr);
    // Bytes left from the last character go out before more input is read. to_int_type keeps a
    // byte 0xFF distinct from end of file.
    if (_pos < _sequenceLength)
        return char_traits::to_int_type(static_cast<char>(_buffer[_pos++]));

    _pos = 0;
    _sequenceLength = 0;
    int_type c = _pIstr->get();
    if (char_traits::eq_int_type(c, char_traits::eof()))
        return c;
    _buffer[0] = static_cast<unsigned char>(c);
    int read = 1;
    int n = _inEncoding.convertPartial(_buffer, 1);
    // A result below -1 is the negated number of bytes the sequence needs in all. After -3 for the
    // first byte two more are read and the three are decoded together; the encoding may then ask
    // for still more, hence the loop.
    while (n < -1)
    {
        KIVO_ASSERT(-n <= static_cast<int>(sizeof(_buffer)));
        if (-n <= read)
        {
            // The encoding asks for bytes it already has: no valid sequence.
            n = -1;
            break;
        }
        _pIstr->read(reinterpret_cast<char*>(_buffer + read), -n - read);
        int got = static_cast<int>(_pIstr->gcount());
        read += got;
        if (read < -n)
        {
            // The input ends inside the sequence: the truncated character
            // counts as one invalid sequence.
            n = -1;
            break;
        }
        n = _inEncoding.convertPartial(_buffer, read);
    }
    if (n == -1)
    {
        n = _defaultChar;
        ++_errors;
    }
    _sequenceLength = encode(n);
    // With no form for the character or the default one there is no byte to return, and the reader
    // gets end of file.
    if (_sequenceLength == 0)
        return char_traits::eof();
    _pos = 1;
    return char_traits::to_int_type(static_cast<char>(_buffer[0]));
}

// _pos counts the source bytes gathered so far, and _sequenceLength is the number needed, 0 while
// that is unknown.
StreamConverterBuf::int_type StreamConverterBuf::writeToDevice(char c)
{
    KIVO_ASSERT_DEBUG(_pOstr);
    _buffer[_pos++] = static_cast<unsigned char>(c);
    // Decoding is tried on the first byte and again when the number asked for is there: after an
    // answer of -3 the second byte is only stored and the third completes the character.
    if (_sequenceLength == 0 || _pos >= _sequenceLength)
    {
        int n = _inEncoding.convertPartial(_buffer, _pos);
        if (n < -1 && -n > _pos && -n <= static_cast<int>(sizeof(_buffer)))
        {
            _sequenceLength = -n;
            return charToInt(c);
        }
        // Reset before the result is judged, so the next byte starts a new character even after a
        // failure.
        _sequenceLength = 0;
        _pos = 0;
        if (n < 0)
        {
            // Invalid, or an encoding that asks for bytes it already has or
            // for more than a sequence can hold: the gathered bytes are
            // lost and the write fails.
            ++_errors;
            return char_traits::eof();
        }
        int length = encode(n);
        _pOstr->write(reinterpret_cast<const char*>(_buffer), length);
    }
    return charToInt(c);
}

StreamConverterIOS::StreamConverterIOS(std::istream& istr, const TextEncoding& inEncoding,
                                       const TextEncoding& outEncoding, int defaultChar)
    : _buf(istr, inEncoding, outEncoding, defaultChar)
{
    init(&_buf);
}

StreamConverterIOS::StreamConverterIOS(std::ostream& ostr, const TextEncoding& inEncoding,
                                       const TextEncoding& outEncoding, int defaultChar)
    : _buf(ostr, inEncoding, outEncoding, defaultChar)
{
    init(&_buf);
}

StreamConverterIOS::~StreamConverterIOS() = default;

StreamConverterBuf* StreamConverterIOS::rdbuf()
{
    return &_buf;
}

// The stream base takes the address of _buf, which lives in StreamConverterIOS.
InputStreamConverter::InputStreamConverter(std::istream& istr, const TextEncoding& inEncoding,
                                           const TextEncoding& outEncoding, int defaultChar)
    : StreamConverterIOS(istr, inEncoding, outEncoding, defaultChar), std::istream(&_buf)
{
}

InputStreamConverter::~InputStreamConverter() = default;

OutputStreamConverter::OutputStreamConverter(std::ostream& ostr, const TextEncoding& inEncoding,
                                             const TextEncoding& outEncoding, int defaultChar)
    : StreamConverterIOS(ostr, inEncoding, outEncoding, defaultChar), std::ostream(&_buf)
{
}

OutputStreamConverter::~OutputStreamConverter() = default;

} // namespace Kivo
