/*
 * Presents one part's body as an input stream that ends at the boundary. Each readFromDevice call
 * yields a piece of the body, 0 at a boundary line or -1 at the end of the source. A line end
 * starts a read of its own, because it may belong to a boundary rather than to the body. The
 * source is held by reference and must outlive the stream.
 */
#include "kivo/net/multipartstream.h"

#include "kivo/bugcheck.h"

namespace Kivo
{
namespace Net
{

namespace
{

constexpr int endOfInput = std::char_traits<char>::eof();

} // namespace

MultipartStreamBuf::MultipartStreamBuf(std::istream& istr, const std::string& boundary)
    : BufferedStreamBuf(STREAM_BUFFER_SIZE, std::ios::in), _istr(istr), _boundary(boundary), _lastPart(false)
{
    KIVO_ASSERT(!boundary.empty() && boundary.length() <= MAX_BOUNDARY_LENGTH);
}

MultipartStreamBuf::~MultipartStreamBuf() = default;

bool MultipartStreamBuf::lastPart() const
{
    return _lastPart;
}

int MultipartStreamBuf::readFromDevice(char* buffer, std::streamsize length)
{
    // A boundary attempt stores at most the line end, two dashes, the boundary and one more
    // character: 15 octets for a boundary of 10, where 16 are required.
    KIVO_ASSERT(length >= static_cast<std::streamsize>(_boundary.length() + 6));
    std::streamsize n = 0;
    const auto store = [&](int ch) { buffer[n++] = static_cast<char>(ch); };

    int ch = _istr.get();
    if (ch == endOfInput)
        return -1;
    store(ch);
    if (ch == '\n' || (ch == '\r' && _istr.peek() == '\n'))
    {
        if (ch == '\r')
            store(_istr.get());
        ch = _istr.peek();
        // A second line end is left for the next read, since it may itself introduce the boundary,
        // as in an empty line before it.
        if (ch == '\r' || ch == '\n' || ch == endOfInput)
            return static_cast<int>(n);
        store(_istr.get());
        if (ch == '-' && _istr.peek() == '-')
        {
            store(_istr.get());
            // The boundary's bytes are only taken while they match, so a line
            // end after a partial boundary still starts the next read.
            std::size_t matched = 0;
            // peek() returns 0 to 255, so without the cast an octet above 127 would not match
            // where char is signed.
            while (matched < _boundary.size() &&
                   _istr.peek() == static_cast<unsigned char>(_boundary[matched]))
            {
                store(_istr.get());
                ++matched;
            }
            if (matched == _boundary.size())
            {
                ch = _istr.peek();
                if (ch == '\n')
                {
                    _istr.get();
                    // Returning 0 discards the stored octets, so the line end before the boundary
                    // stays out of the body.
                    return 0;
                }
                if (ch == '\r' || ch == '-')
                {
                    // If the second character does not follow, this one is already stored and goes
                    // out as body text.
                    store(_istr.get());
                    const int next = _istr.peek();
                    if (ch == '\r' && next == '\n')
                    {
                        _istr.get();
                        return 0;
                    }
                    if (ch == '-' && next == '-')
                    {
                        _istr.get();
                        _lastPart = true;
                        return 0;
                    }
                }
            }
        }
    }
    // Stops in front of a line end, so that the next read begins with it and can test for the
    // boundary.
    for (ch = _istr.peek(); ch != endOfInput && ch != '\r' && ch != '\n' && n < length; ch = _istr.peek())
        store(_istr.get());
    return static_cast<int>(n);
}

MultipartIOS::MultipartIOS(std::istream& istr, const std::string& boundary) : _buf(istr, boundary)
{
    init(&_buf);
}

MultipartIOS::~MultipartIOS() = default;

MultipartStreamBuf* MultipartIOS::rdbuf()
{
    return &_buf;
}

bool MultipartIOS::lastPart() const
{
    return _buf.lastPart();
}

MultipartInputStream::MultipartInputStream(std::istream& istr, const std::string& boundary)
    : MultipartIOS(istr, boundary), std::istream(&_buf)
{
}

MultipartInputStream::~MultipartInputStream() = default;

} // namespace Net
} // namespace Kivo
