#include "kivo/net/httpheaderstream.h"

#include "kivo/net/httpsession.h"

namespace Kivo
{
namespace Net
{

HTTPHeaderStreamBuf::HTTPHeaderStreamBuf(HTTPSession& session, std::ios::openmode mode)
    : HTTPBasicStreamBuf(HTTPBufferAllocator::BUFFER_SIZE, mode), _session(session), _end(false)
{
}

HTTPHeaderStreamBuf::~HTTPHeaderStreamBuf() = default;

void HTTPHeaderStreamBuf::close()
{
    sync();
}

int HTTPHeaderStreamBuf::readFromDevice(char* buffer, std::streamsize length)
{
    // One line per call, LF included; a line of exactly two bytes is the
    // CR LF that ends the head. Nothing behind it is taken from the session.
    if (_end)
        return 0;
    const int eof = std::char_traits<char>::eof();
    int n = 0;
    int ch = _session.get();
    while (ch != eof && ch != '\n' && n < length - 1)
    {
        *buffer++ = static_cast<char>(ch);
        ++n;
        ch = _session.get();
    }
    if (ch != eof)
    {
        *buffer = static_cast<char>(ch);
        ++n;
        if (n == 2)
            _end = true;
    }
    return n;
}

int HTTPHeaderStreamBuf::writeToDevice(const char* buffer, std::streamsize length)
{
    return _session.write(buffer, length);
}

} // namespace Net
} // namespace Kivo
