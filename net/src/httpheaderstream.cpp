#include "kivo/net/httpheaderstream.h"

#include "kivo/net/httpsession.h"

namespace Kivo
{
namespace Net
{

HTTPHeaderStreamBuf::HTTPHeaderStreamBuf(HTTPSession& session, std::ios::openmode mode)
    : HTTPBasicStreamBuf(HTTPBufferAllocator::BUFFER_SIZE, mode), _session(session), _end(false),
      _lineLength(0), _lineStartsWithCR(false)
{
}

HTTPHeaderStreamBuf::~HTTPHeaderStreamBuf() = default;

void HTTPHeaderStreamBuf::close()
{
    sync();
}

int HTTPHeaderStreamBuf::readFromDevice(char* buffer, std::streamsize length)
{
    // Lines as they come, in pieces when they are longer than the buffer;
    // the head ends after a line that holds nothing but its line end (CR LF
    // or LF). Nothing behind it is taken from the session.
    if (_end)
        return 0;
    const int eof = std::char_traits<char>::eof();
    int n = 0;
    while (n < length)
    {
        const int ch = _session.get();
        if (ch == eof)
            break;
        buffer[n++] = static_cast<char>(ch);
        if (ch != '\n')
        {
            if (_lineLength == 0)
                _lineStartsWithCR = ch == '\r';
            ++_lineLength;
            continue;
        }
        _end = _lineLength == 0 || (_lineLength == 1 && _lineStartsWithCR);
        _lineLength = 0;
        // A line at a time: the reader sees the head end where it is.
        break;
    }
    return n;
}

int HTTPHeaderStreamBuf::writeToDevice(const char* buffer, std::streamsize length)
{
    return _session.write(buffer, length);
}

} // namespace Net
} // namespace Kivo
