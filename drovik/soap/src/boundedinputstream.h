#ifndef KIVO_DROVIK_SOAP_BOUNDEDINPUTSTREAM_H
#define KIVO_DROVIK_SOAP_BOUNDEDINPUTSTREAM_H

#include <istream>
#include <streambuf>

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

// Reads another stream up to a byte limit. More input than the limit ends
// the stream early and marks it exceeded, so that a reader can tell a
// message that is too large from one that is cut short.
class BoundedInputStreamBuf : public std::streambuf
{
public:
    BoundedInputStreamBuf(std::istream& in, std::streamsize limit);

    bool exceeded() const { return _exceeded; }

protected:
    int_type underflow() override;

private:
    static constexpr std::streamsize BUFFER_SIZE = 4096;

    std::istream& _in;
    std::streamsize _remaining;
    bool _exceeded;
    char _buffer[BUFFER_SIZE];
};

class BoundedInputStream : public std::istream
{
public:
    BoundedInputStream(std::istream& in, std::streamsize limit);

    bool exceeded() const { return _buf.exceeded(); }

private:
    BoundedInputStreamBuf _buf;
};

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo

#endif
