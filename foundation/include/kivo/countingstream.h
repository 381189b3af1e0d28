#ifndef KIVO_COUNTINGSTREAM_H
#define KIVO_COUNTINGSTREAM_H

#include "kivo/unbufferedstreambuf.h"

#include <istream>
#include <ostream>

namespace Kivo
{

// Counts the characters and lines that pass through it, and the position in
// the current line. Lines are counted as they begin: "a" is one line, "a\n"
// is one line, "a\nb" two. Only the newline (10) ends a line.
//
// Reads through an input stream or writes through an output stream; without
// either it counts what is written and discards it, and reading yields
// end-of-file at once.
class CountingStreamBuf : public UnbufferedStreamBuf
{
public:
    CountingStreamBuf();
    explicit CountingStreamBuf(std::istream& istr);
    explicit CountingStreamBuf(std::ostream& ostr);
    ~CountingStreamBuf() override;

    int chars() const { return _chars; }
    int lines() const { return _lines; }
    // Characters since the last newline.
    int pos() const { return _pos; }

    void reset();
    // Counting goes on from the given line number.
    void setCurrentLineNumber(int line);

private:
    int_type readFromDevice() override;
    int_type writeToDevice(char c) override;
    void count(char c);

    std::istream* _pIstr;
    std::ostream* _pOstr;
    int _chars;
    int _lines;
    int _pos;
};

// The stream base of the counting streams: holds their stream buffer and
// gives access to its counters.
class CountingIOS : public virtual std::ios
{
public:
    CountingIOS();
    explicit CountingIOS(std::istream& istr);
    explicit CountingIOS(std::ostream& ostr);
    ~CountingIOS() override;

    int chars() const { return _buf.chars(); }
    int lines() const { return _buf.lines(); }
    int pos() const { return _buf.pos(); }
    void reset() { _buf.reset(); }
    void setCurrentLineNumber(int line) { _buf.setCurrentLineNumber(line); }

    CountingStreamBuf* rdbuf();

protected:
    CountingStreamBuf _buf;
};

// Counts what is read through it from another stream.
class CountingInputStream : public CountingIOS, public std::istream
{
public:
    explicit CountingInputStream(std::istream& istr);
    ~CountingInputStream() override;
};

// Counts what is written through it to another stream, or, constructed
// without one, counts only (for example to learn a content length).
class CountingOutputStream : public CountingIOS, public std::ostream
{
public:
    CountingOutputStream();
    explicit CountingOutputStream(std::ostream& ostr);
    ~CountingOutputStream() override;
};

} // namespace Kivo

#endif
