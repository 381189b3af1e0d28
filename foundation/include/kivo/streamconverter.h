#ifndef KIVO_STREAMCONVERTER_H
#define KIVO_STREAMCONVERTER_H

#include "kivo/textencoding.h"
#include "kivo/unbufferedstreambuf.h"

#include <istream>
#include <ostream>

namespace Kivo
{

// Re-encodes text character by character while it is read from or written
// to another stream. An invalid input sequence becomes the default
// character and counts as an error; a character the output encoding cannot
// hold becomes the default character too. Neither the stream nor the
// encodings are owned.
class StreamConverterBuf : public UnbufferedStreamBuf
{
public:
    StreamConverterBuf(std::istream& istr, const TextEncoding& inEncoding, const TextEncoding& outEncoding,
                       int defaultChar = '?');
    StreamConverterBuf(std::ostream& ostr, const TextEncoding& inEncoding, const TextEncoding& outEncoding,
                       int defaultChar = '?');
    ~StreamConverterBuf() override;

    // The number of invalid input sequences met so far.
    int errors() const { return _errors; }

private:
    int_type readFromDevice() override;
    int_type writeToDevice(char c) override;
    // Encodes ch, else the default character, into the buffer; the number
    // of bytes (0 when neither can be encoded).
    int encode(int ch);

    std::istream* _pIstr;
    std::ostream* _pOstr;
    const TextEncoding& _inEncoding;
    const TextEncoding& _outEncoding;
    int _defaultChar;
    unsigned char _buffer[TextEncoding::MAX_SEQUENCE_BYTES];
    // Input: bytes of the converted sequence in the buffer. Output: bytes
    // the pending input sequence needs, 0 while not yet known.
    int _sequenceLength;
    // Input: next byte of the buffer to deliver. Output: bytes gathered.
    int _pos;
    int _errors;
};

// The stream base of the stream converters.
class StreamConverterIOS : public virtual std::ios
{
public:
    StreamConverterIOS(std::istream& istr, const TextEncoding& inEncoding, const TextEncoding& outEncoding,
                       int defaultChar = '?');
    StreamConverterIOS(std::ostream& ostr, const TextEncoding& inEncoding, const TextEncoding& outEncoding,
                       int defaultChar = '?');
    ~StreamConverterIOS() override;

    StreamConverterBuf* rdbuf();
    int errors() const { return _buf.errors(); }

protected:
    StreamConverterBuf _buf;
};

// Reads text in inEncoding from a stream and delivers it in outEncoding.
class InputStreamConverter : public StreamConverterIOS, public std::istream
{
public:
    InputStreamConverter(std::istream& istr, const TextEncoding& inEncoding, const TextEncoding& outEncoding,
                         int defaultChar = '?');
    ~InputStreamConverter() override;
};

// Takes text in inEncoding and writes it to a stream in outEncoding. An
// incomplete sequence waits for its last byte; an invalid one fails the
// write that completes it (the converter goes bad).
class OutputStreamConverter : public StreamConverterIOS, public std::ostream
{
public:
    OutputStreamConverter(std::ostream& ostr, const TextEncoding& inEncoding, const TextEncoding& outEncoding,
                          int defaultChar = '?');
    ~OutputStreamConverter() override;
};

} // namespace Kivo

#endif
