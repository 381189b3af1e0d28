/*
 * Encodes bytes written to it as Base64 into another stream's buffer. writeToDevice collects three
 * bytes in _group, writeGroup emits them as four characters, and close writes a shorter last group
 * with its padding. Output is complete only after close, which the destructor also calls.
 */
#include "kivo/base64encoder.h"

#include "base64alphabet.h"

#include "kivo/reportederrors.h"

namespace Kivo
{

Base64EncoderBuf::Base64EncoderBuf(std::ostream& ostr)
    : _group(), _groupLength(0), _pos(0), _lineLength(72), _buf(*ostr.rdbuf())
{
}

Base64EncoderBuf::~Base64EncoderBuf()
{
    // An exception leaving a destructor would end the program. A failure that close signals by its
    // return value is lost here, so callers who need it call close themselves.
    try
    {
        close();
    }
    catch (...)
    {
        reportCurrentException();
    }
}

bool Base64EncoderBuf::writeGroup(int n)
{
    const unsigned char sextets[4] = {
        static_cast<unsigned char>(_group[0] >> 2),
        static_cast<unsigned char>(((_group[0] & 0x03) << 4) | (_group[1] >> 4)),
        static_cast<unsigned char>(((_group[1] & 0x0F) << 2) | (_group[2] >> 6)),
        static_cast<unsigned char>(_group[2] & 0x3F),
    };
    // n bytes need n + 1 characters: the single byte 77 gives the sextets 19 and 16, "TQ", and
    // close adds "==".
    for (int i = 0; i <= n; ++i)
    {
        if (_buf.sputc(Base64Alphabet::ENCODING[sextets[i]]) == traits_type::eof())
            return false;
    }
    return true;
}

Base64EncoderBuf::int_type Base64EncoderBuf::writeToDevice(char c)
{
    _group[_groupLength++] = static_cast<unsigned char>(c);
    if (_groupLength == 3)
    {
        // A group that cannot be written is dropped: the stream is bad then.
        _groupLength = 0;
        if (!writeGroup(3))
            return traits_type::eof();
        _pos += 4;
        // At 72 characters a line holds 18 groups, or 54 bytes; a _lineLength of 0 turns line
        // breaks off.
        if (_lineLength > 0 && _pos >= _lineLength)
        {
            if (_buf.sputc('\r') == traits_type::eof() || _buf.sputc('\n') == traits_type::eof())
                return traits_type::eof();
            _pos = 0;
        }
    }
    return charToInt(c);
}

int Base64EncoderBuf::close()
{
    // Comes before the look at _groupLength, so bytes that sync still passes on are part of the
    // last group.
    if (sync() == -1)
        return traits_type::eof();
    if (_groupLength > 0)
    {
        // The missing bytes count as zero; "=" stands for each of them.
        int n = _groupLength;
        for (int i = n; i < 3; ++i)
            _group[i] = 0;
        // Cleared before writing, so a second close, such as the destructor's, does not write the
        // tail again.
        _groupLength = 0;
        if (!writeGroup(n))
            return traits_type::eof();
        for (int i = n; i < 3; ++i)
        {
            if (_buf.sputc(Base64Alphabet::PAD) == traits_type::eof())
                return traits_type::eof();
        }
    }
    return _buf.pubsync();
}

Base64EncoderIOS::Base64EncoderIOS(std::ostream& ostr) : _buf(ostr)
{
    init(&_buf);
}

Base64EncoderIOS::~Base64EncoderIOS() = default;

int Base64EncoderIOS::close()
{
    return _buf.close();
}

Base64EncoderBuf* Base64EncoderIOS::rdbuf()
{
    return &_buf;
}

Base64Encoder::Base64Encoder(std::ostream& ostr) : Base64EncoderIOS(ostr), std::ostream(&_buf) {}

Base64Encoder::~Base64Encoder() = default;

} // namespace Kivo
