#include "boundedinputstream.h"

#include <algorithm>

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

BoundedInputStreamBuf::BoundedInputStreamBuf(std::istream& in, std::streamsize limit)
    : _in(in), _remaining(limit), _exceeded(false), _buffer()
{
}

BoundedInputStreamBuf::int_type BoundedInputStreamBuf::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (_exceeded || !_in.good())
        return traits_type::eof();
    if (_remaining <= 0)
    {
        // One more byte tells a stream that ends exactly at the limit from
        // one that goes on.
        if (_in.peek() != std::istream::traits_type::eof())
            _exceeded = true;
        return traits_type::eof();
    }
    _in.read(_buffer, std::min(BUFFER_SIZE, _remaining));
    const std::streamsize n = _in.gcount();
    if (n <= 0)
        return traits_type::eof();
    _remaining -= n;
    setg(_buffer, _buffer, _buffer + n);
    return traits_type::to_int_type(*gptr());
}

BoundedInputStream::BoundedInputStream(std::istream& in, std::streamsize limit)
    : std::istream(nullptr), _buf(in, limit)
{
    rdbuf(&_buf);
}

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo
