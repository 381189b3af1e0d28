/*
 * Hands out at most a set number of bytes of another stream, refilling its own buffer from it on
 * demand, and notes when the source goes on past the limit. The source is borrowed by pointer and
 * must outlive the reading. reset() starts over on a new source with the same object.
 */
#include "kivo/drovik/boundedinputstream.h"

#include <algorithm>

namespace Kivo
{
namespace Drovik
{

BoundedInputStreamBuf::BoundedInputStreamBuf(std::istream& in, std::streamsize limit)
    : _pIn(&in), _remaining(limit), _exceeded(false)
{
}

void BoundedInputStreamBuf::reset(std::istream& in, std::streamsize limit)
{
    _pIn = &in;
    _remaining = limit;
    _exceeded = false;
    setg(_buffer, _buffer, _buffer);
}

BoundedInputStreamBuf::int_type BoundedInputStreamBuf::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (_exceeded || !_pIn->good())
        return traits_type::eof();
    if (_remaining <= 0)
    {
        // One more byte tells a stream that ends exactly at the limit from
        // one that goes on.
        if (_pIn->peek() != std::istream::traits_type::eof())
            _exceeded = true;
        return traits_type::eof();
    }
    _pIn->read(_buffer, std::min(BUFFER_SIZE, _remaining));
    const std::streamsize n = _pIn->gcount();
    if (n <= 0)
        return traits_type::eof();
    _remaining -= n;
    setg(_buffer, _buffer, _buffer + n);
    return traits_type::to_int_type(*gptr());
}

BoundedInputStream::BoundedInputStream(std::istream& in, std::streamsize limit)
    : std::istream(nullptr), _buf(in, limit)
{
    // The base class is constructed before _buf, so it starts without a buffer and gets it here;
    // rdbuf() also clears the badbit set by the null buffer.
    rdbuf(&_buf);
}

void BoundedInputStream::reset(std::istream& in, std::streamsize limit)
{
    _buf.reset(in, limit);
    clear();
}

} // namespace Drovik
} // namespace Kivo
