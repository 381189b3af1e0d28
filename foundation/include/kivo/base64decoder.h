#ifndef KIVO_BASE64DECODER_H
#define KIVO_BASE64DECODER_H

#include "kivo/unbufferedstreambuf.h"

#include <istream>

namespace Kivo
{

// Decodes Base64 text read from another stream's buffer. Blanks, tabs, CR
// and LF are skipped anywhere. A character outside the alphabet, or input
// that ends inside a group of four, throws DataFormatException; the
// standard stream turns that into its bad state unless its exception mask
// holds badbit.
class Base64DecoderBuf : public UnbufferedStreamBuf
{
public:
    explicit Base64DecoderBuf(std::istream& istr);
    ~Base64DecoderBuf() override;

private:
    int_type readFromDevice() override;
    // The next character that is not white space, or end-of-file.
    int readOne();

    unsigned char _group[3];
    int _groupLength;
    int _groupIndex;
    std::streambuf& _buf;
};

// Holds the decoder buffer for the stream class.
class Base64DecoderIOS : public virtual std::ios
{
public:
    explicit Base64DecoderIOS(std::istream& istr);
    ~Base64DecoderIOS() override;

    Base64DecoderBuf* rdbuf();

protected:
    Base64DecoderBuf _buf;
};

// An input stream that delivers the bytes of the Base64 text in another
// stream.
class Base64Decoder : public Base64DecoderIOS, public std::istream
{
public:
    explicit Base64Decoder(std::istream& istr);
    ~Base64Decoder() override;
};

} // namespace Kivo

#endif
