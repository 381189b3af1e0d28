#include "kivo/fastinfoset/bitstreamwriter.h"

#include "kivo/exception.h"

namespace Kivo
{
namespace FastInfoset
{

namespace
{

// Copies n octets; the few octets of most events in fixed-size moves that
// may overlap, without a call.
inline void copy(char* to, const char* from, std::size_t n)
{
    if (n > 16)
        std::memcpy(to, from, n);
    else if (n >= 8)
    {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    }
    else if (n >= 4)
    {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    }
    else if (n > 0)
    {
        // One to three octets: the first, middle and last cover them all,
        // without a loop whose end the processor would have to guess.
        to[0] = from[0];
        to[n >> 1] = from[n >> 1];
        to[n - 1] = from[n - 1];
    }
}

// Copies octets into the free room of a stream buffer's put area, as sputc
// does one at a time, without the virtual call of sputn. The put area of any
// stream buffer is reached through pointers to its protected members named
// via this derived class.
struct PutArea : std::streambuf
{
    static bool append(std::streambuf& buffer, const char* data, std::streamsize length)
    {
        char* pNext = (buffer.*&PutArea::pptr)();
        if ((buffer.*&PutArea::epptr)() - pNext < length)
            return false;
        copy(pNext, data, static_cast<std::size_t>(length));
        (buffer.*&PutArea::pbump)(static_cast<int>(length));
        return true;
    }
};

} // namespace

// Inline: every event ends by passing its octets on.
inline void BitStreamWriter::writeToStream(const char* data, std::streamsize length)
{
    // Straight to the stream buffer: a stream insertion would build a sentry.
    std::streambuf* pBuffer = _ios.good() ? _ios.rdbuf() : nullptr;
    if (pBuffer && PutArea::append(*pBuffer, data, length))
        return;
    if (!pBuffer || pBuffer->sputn(data, length) != length)
    {
        _ios.setstate(std::ios::badbit);
        throw IOException("error while writing Fast Infoset document to stream");
    }
}

BitStreamWriter::BitStreamWriter(std::ostream& ostr, bool fillBit)
    : _ostr(ostr), _ios(ostr), _fillBit(fillBit), _holding(false), _bits(0), _partial(0), _pPos(_buffer),
      _pEnd(_buffer + BUFFER_SIZE)
{
}

BitStreamWriter::~BitStreamWriter()
{
    try
    {
        complete();
    }
    catch (...)
    {
        // A document still open here was left unfinished by its writer;
        // complete() is the call that reports the stream.
    }
}

void BitStreamWriter::write(const char* str)
{
    if (str)
        write(str, static_cast<unsigned>(std::strlen(str)));
}

void BitStreamWriter::writeOctetsSlow(const char* data, unsigned length)
{
    if (_bits == 0)
    {
        // Longer than the room left: what is buffered first, then the
        // octets straight to the stream.
        sendBuffer();
        writeToStream(data, static_cast<std::streamsize>(length));
        return;
    }
    for (unsigned i = 0; i < length; ++i)
        putBits(static_cast<unsigned char>(data[i]), 8);
}

void BitStreamWriter::writeBits(int count, bool value)
{
    for (; count > 0; count -= 32)
        putBits(value ? 0xFFFFFFFFu : 0u, count < 32 ? count : 32);
    sendUnlessHolding();
}

void BitStreamWriter::sendBuffer()
{
    std::streamsize length = _pPos - _buffer;
    _pPos = _buffer;
    if (length > 0)
        writeToStream(_buffer, length);
}

void BitStreamWriter::flush()
{
    send();
    _ostr.flush();
}

void BitStreamWriter::complete()
{
    complete(_fillBit);
}

void BitStreamWriter::complete(bool fillBit)
{
    if (_bits != 0)
        putBits(fillBit ? 0xFF : 0, 8 - _bits);
    send();
    _ostr.flush();
    if (!_ostr.good())
        throw IOException("error while writing Fast Infoset document to stream");
}

} // namespace FastInfoset
} // namespace Kivo
