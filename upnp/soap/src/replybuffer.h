#ifndef KIVO_UPNP_SOAP_REPLYBUFFER_H
#define KIVO_UPNP_SOAP_REPLYBUFFER_H

#include <cstddef>
#include <memory>
#include <ostream>
#include <streambuf>
#include <vector>

namespace Kivo
{
namespace UPnP
{
namespace SOAP
{

// A reply gathered in blocks while the serializer writes it, to be sent
// with its length once whole. A Browse answer runs to hundreds of
// kilobytes: growing one string would copy it again at each doubling and
// once more when taken out; blocks are kept where they are written and go
// to the answer's body one after another, each in one write.
class ReplyBuffer : public std::streambuf
{
public:
    ReplyBuffer();
    ~ReplyBuffer() override;

    ReplyBuffer(const ReplyBuffer&) = delete;
    ReplyBuffer& operator=(const ReplyBuffer&) = delete;

    // The bytes written so far.
    std::size_t size() const;
    // Writes them to out, in order.
    void writeTo(std::ostream& out) const;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize length) override;

private:
    // The first block fits a small reply; each further one is twice the
    // one before, up to the largest.
    static constexpr std::size_t FIRST_BLOCK = 4096;
    static constexpr std::size_t LARGEST_BLOCK = 65536;

    void addBlock();

    std::vector<std::unique_ptr<char[]>> _blocks;
    // Sizes of the blocks, and the bytes of those before the last.
    std::vector<std::size_t> _sizes;
    std::size_t _before = 0;
};

// The stream over a reply buffer; the holder comes first, so the buffer
// exists before the stream uses it.
struct ReplyBufferHolder
{
    ReplyBuffer buffer;
};

class ReplyStream : private ReplyBufferHolder, public std::ostream
{
public:
    ReplyStream() : std::ostream(&buffer) {}

    std::size_t size() const { return buffer.size(); }
    void writeTo(std::ostream& out) const { buffer.writeTo(out); }
};

} // namespace SOAP
} // namespace UPnP
} // namespace Kivo

#endif
