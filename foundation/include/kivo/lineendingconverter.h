#ifndef KIVO_LINEENDINGCONVERTER_H
#define KIVO_LINEENDINGCONVERTER_H

#include "kivo/unbufferedstreambuf.h"

#include <istream>
#include <ostream>
#include <string>

namespace Kivo
{

// The newline texts.
class LineEnding
{
public:
    static const std::string NEWLINE_DEFAULT; // the platform's: "\n"
    static const std::string NEWLINE_CR;      // "\r"
    static const std::string NEWLINE_CRLF;    // "\r\n"
    static const std::string NEWLINE_LF;      // "\n"
};

// Turns every line end (CR, LF or CR LF) that passes through into the
// chosen newline text, while reading from or writing to another stream.
// An empty newline text removes line ends.
class LineEndingConverterStreamBuf : public UnbufferedStreamBuf
{
public:
    explicit LineEndingConverterStreamBuf(std::istream& istr);
    explicit LineEndingConverterStreamBuf(std::ostream& ostr);
    ~LineEndingConverterStreamBuf() override;

    // Drops any part of the previous newline text not yet delivered.
    void setNewLine(const std::string& newLineCharacters);
    const std::string& getNewLine() const { return _newLine; }

private:
    int_type readFromDevice() override;
    int_type writeToDevice(char c) override;

    std::istream* _pIstr;
    std::ostream* _pOstr;
    std::string _newLine;
    // Input: the next character of the newline text to deliver; the size
    // of the text when none is pending.
    std::string::size_type _newLinePos;
    // Output: the character written before, so a CR LF split across two
    // writes makes one line end.
    int _lastChar;
};

// The stream base of the line-ending converters.
class LineEndingConverterIOS : public virtual std::ios
{
public:
    explicit LineEndingConverterIOS(std::istream& istr);
    explicit LineEndingConverterIOS(std::ostream& ostr);
    ~LineEndingConverterIOS() override;

    void setNewLine(const std::string& newLineCharacters) { _buf.setNewLine(newLineCharacters); }
    const std::string& getNewLine() const { return _buf.getNewLine(); }
    LineEndingConverterStreamBuf* rdbuf();

protected:
    LineEndingConverterStreamBuf _buf;
};

// Reads a stream, delivering every line end as the newline text.
class InputLineEndingConverter : public LineEndingConverterIOS, public std::istream
{
public:
    explicit InputLineEndingConverter(std::istream& istr);
    InputLineEndingConverter(std::istream& istr, const std::string& newLineCharacters);
    ~InputLineEndingConverter() override;
};

// Writes to a stream, turning every line end into the newline text.
class OutputLineEndingConverter : public LineEndingConverterIOS, public std::ostream
{
public:
    explicit OutputLineEndingConverter(std::ostream& ostr);
    OutputLineEndingConverter(std::ostream& ostr, const std::string& newLineCharacters);
    ~OutputLineEndingConverter() override;
};

} // namespace Kivo

#endif
