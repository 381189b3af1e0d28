#ifndef KIVO_DROVIK_BOUNDEDINPUTSTREAM_H
#define KIVO_DROVIK_BOUNDEDINPUTSTREAM_H

#include <istream>
#include <streambuf>

namespace Kivo
{
namespace Drovik
{

// Reads another stream up to a byte limit. More input than the limit ends
// the stream early and marks it exceeded, so that a reader can tell a
// message that is too large from one that is cut short.
class BoundedInputStreamBuf : public std::streambuf
{
public:
    BoundedInputStreamBuf(std::istream& in, std::streamsize limit);

    bool exceeded() const { return _exceeded; }
    // Starts over on another stream with a new limit.
    void reset(std::istream& in, std::streamsize limit);

protected:
    int_type underflow() override;

private:
    static constexpr std::streamsize BUFFER_SIZE = 4096;

    std::istream* _pIn;
    std::streamsize _remaining;
    bool _exceeded;
    char _buffer[BUFFER_SIZE];
};

class BoundedInputStream : public std::istream
{
public:
    BoundedInputStream(std::istream& in, std::streamsize limit);

    bool exceeded() const { return _buf.exceeded(); }
    // Starts over on another stream with a new limit and a clear state, so
    // that one object serves message after message.
    void reset(std::istream& in, std::streamsize limit);

private:
    BoundedInputStreamBuf _buf;
};

} // namespace Drovik
} // namespace Kivo

#endif
