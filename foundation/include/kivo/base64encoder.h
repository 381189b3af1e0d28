#ifndef KIVO_BASE64ENCODER_H
#define KIVO_BASE64ENCODER_H

#include "kivo/unbufferedstreambuf.h"

#include <ostream>

namespace Kivo
{

// Encodes the bytes written to it as Base64 (RFC 4648) into another
// stream's buffer, breaking lines with CR LF after the line length (72 by
// default; 0 or less: never). Bytes reach the target in whole groups of
// three; close() (or destruction) writes the last group with padding.
class Base64EncoderBuf : public UnbufferedStreamBuf
{
public:
    explicit Base64EncoderBuf(std::ostream& ostr);
    ~Base64EncoderBuf() override;

    // Writes the pending group with "=" padding and syncs the target.
    // Returns 0, or -1 when a write or the sync failed.
    int close();

    void setLineLength(int lineLength) { _lineLength = lineLength; }
    int getLineLength() const { return _lineLength; }

private:
    int_type writeToDevice(char c) override;
    // Writes the characters of the first n + 1 sextets of the group.
    bool writeGroup(int n);

    unsigned char _group[3];
    int _groupLength;
    int _pos;
    int _lineLength;
    std::streambuf& _buf;
};

// Holds the encoder buffer for the stream class.
class Base64EncoderIOS : public virtual std::ios
{
public:
    explicit Base64EncoderIOS(std::ostream& ostr);
    ~Base64EncoderIOS() override;

    int close();
    Base64EncoderBuf* rdbuf();

protected:
    Base64EncoderBuf _buf;
};

// An output stream that writes Base64 text of what it is given to another
// stream. Call close() to get the last one or two bytes out.
class Base64Encoder : public Base64EncoderIOS, public std::ostream
{
public:
    explicit Base64Encoder(std::ostream& ostr);
    ~Base64Encoder() override;
};

} // namespace Kivo

#endif
