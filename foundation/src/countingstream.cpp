/*
 * Counts the characters and lines that pass through a stream in either direction. Reads come from
 * _pIstr and writes go on to _pOstr, and both run each character through count, which keeps the
 * totals and the position in the line.
 */
#include "kivo/countingstream.h"

namespace Kivo
{

CountingStreamBuf::CountingStreamBuf() : _pIstr(nullptr), _pOstr(nullptr), _chars(0), _lines(0), _pos(0) {}

CountingStreamBuf::CountingStreamBuf(std::istream& istr)
    : _pIstr(&istr), _pOstr(nullptr), _chars(0), _lines(0), _pos(0)
{
}

CountingStreamBuf::CountingStreamBuf(std::ostream& ostr)
    : _pIstr(nullptr), _pOstr(&ostr), _chars(0), _lines(0), _pos(0)
{
}

CountingStreamBuf::~CountingStreamBuf() = default;

void CountingStreamBuf::reset()
{
    _chars = 0;
    _lines = 0;
    _pos = 0;
}

void CountingStreamBuf::setCurrentLineNumber(int line)
{
    // The next line to start gets line + 1: after setting 10 at a line start, the next character
    // makes it 11.
    _lines = line;
}

void CountingStreamBuf::count(char c)
{
    ++_chars;
    // A line counts from its first character, not its newline: "a\n" is one line, "a\nb" is two,
    // and empty input is none.
    if (_pos == 0)
        ++_lines;
    ++_pos;
    if (c == '\n')
        _pos = 0;
}

CountingStreamBuf::int_type CountingStreamBuf::readFromDevice()
{
    if (!_pIstr)
        return char_traits::eof();
    int_type c = _pIstr->get();
    // End of file is returned before count, so it never adds to the totals.
    if (char_traits::eq_int_type(c, char_traits::eof()))
        return c;
    count(char_traits::to_char_type(c));
    return c;
}

// The count does not depend on the target: a character handed over is
// counted, and the write succeeds, even when the target has failed.
CountingStreamBuf::int_type CountingStreamBuf::writeToDevice(char c)
{
    count(c);
    if (_pOstr)
        _pOstr->put(c);
    return charToInt(c);
}

CountingIOS::CountingIOS()
{
    init(&_buf);
}

CountingIOS::CountingIOS(std::istream& istr) : _buf(istr)
{
    init(&_buf);
}

CountingIOS::CountingIOS(std::ostream& ostr) : _buf(ostr)
{
    init(&_buf);
}

CountingIOS::~CountingIOS() = default;

CountingStreamBuf* CountingIOS::rdbuf()
{
    return &_buf;
}

CountingInputStream::CountingInputStream(std::istream& istr) : CountingIOS(istr), std::istream(&_buf) {}

CountingInputStream::~CountingInputStream() = default;

// Without a target stream the output is only counted and then discarded.
CountingOutputStream::CountingOutputStream() : std::ostream(&_buf) {}

CountingOutputStream::CountingOutputStream(std::ostream& ostr) : CountingIOS(ostr), std::ostream(&_buf) {}

CountingOutputStream::~CountingOutputStream() = default;

} // namespace Kivo
