/*
 * Turns Base64 text from another stream's buffer back into bytes, four characters at a time.
 * readFromDevice hands out what is left in _group and, once that is used up, pulls four more
 * characters through readOne and the lookup table. The stream classes own the buffer and attach it
 * to the standard stream.
 */
#include "kivo/base64decoder.h"

#include "base64alphabet.h"
#include "kivo/exception.h"

namespace Kivo
{

namespace
{

// The 6-bit value of each alphabet character, 0 for the pad character and
// INVALID for everything else; built at compile time, so no decoder has to
// build or lock it.
struct DecodingTable
{
    unsigned char value[256];

    constexpr DecodingTable() : value()
    {
        for (int i = 0; i < 256; ++i)
            value[i] = Base64Alphabet::INVALID;
        for (int i = 0; i < 64; ++i)
            value[static_cast<unsigned char>(Base64Alphabet::ENCODING[i])] = static_cast<unsigned char>(i);
        // Zero lets a pad pass the INVALID check and adds no bits to the group.
        value[static_cast<unsigned char>(Base64Alphabet::PAD)] = 0;
    }
};

constexpr DecodingTable DECODING;

bool isSkipped(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

Base64DecoderBuf::Base64DecoderBuf(std::istream& istr)
    : _group(), _groupLength(0), _groupIndex(0), _buf(*istr.rdbuf())
{
}

Base64DecoderBuf::~Base64DecoderBuf() = default;

int Base64DecoderBuf::readOne()
{
    // Reads the source's buffer directly, so the source stream's own state flags do not change at
    // the end of input. End of file is not whitespace and ends the loop.
    int c = _buf.sbumpc();
    while (isSkipped(c))
        c = _buf.sbumpc();
    return c;
}

Base64DecoderBuf::int_type Base64DecoderBuf::readFromDevice()
{
    if (_groupIndex < _groupLength)
        return _group[_groupIndex++];

    int chars[4];
    unsigned char values[4];
    for (int i = 0; i < 4; ++i)
    {
        chars[i] = readOne();
        // Input may end only between groups.
        if (chars[i] == traits_type::eof())
        {
            if (i == 0)
                return traits_type::eof();
            throw DataFormatException();
        }
        values[i] = DECODING.value[static_cast<unsigned char>(chars[i])];
        if (values[i] == Base64Alphabet::INVALID)
            throw DataFormatException();
    }

    // For "TQ==", T is 19 and Q is 16, so the first byte is 76 | 1 = 77, "M", and _groupLength
    // becomes 1.
    _group[0] = static_cast<unsigned char>((values[0] << 2) | (values[1] >> 4));
    _group[1] = static_cast<unsigned char>(((values[1] << 4) | (values[2] >> 2)) & 0xFF);
    _group[2] = static_cast<unsigned char>(((values[2] << 6) | values[3]) & 0xFF);

    if (chars[2] == Base64Alphabet::PAD)
        _groupLength = 1;
    else if (chars[3] == Base64Alphabet::PAD)
        _groupLength = 2;
    else
        _groupLength = 3;
    // Byte 0 is returned right here, so the next call continues at index 1.
    _groupIndex = 1;
    return _group[0];
}

Base64DecoderIOS::Base64DecoderIOS(std::istream& istr) : _buf(istr)
{
    init(&_buf);
}

Base64DecoderIOS::~Base64DecoderIOS() = default;

Base64DecoderBuf* Base64DecoderIOS::rdbuf()
{
    return &_buf;
}

Base64Decoder::Base64Decoder(std::istream& istr) : Base64DecoderIOS(istr), std::istream(&_buf) {}

Base64Decoder::~Base64Decoder() = default;

} // namespace Kivo
