#ifndef KIVO_NET_MULTIPARTSTREAM_H
#define KIVO_NET_MULTIPARTSTREAM_H

#include "kivo/bufferedstreambuf.h"

#include <istream>
#include <string>

namespace Kivo
{
namespace Net
{

// Delivers the body of one part of a multipart body from the underlying
// stream and ends at the delimiter line ("--" boundary) that follows it. The
// line end before a delimiter belongs to the delimiter. Bodies of any size
// pass through the buffer; the search looks one byte ahead at most.
class MultipartStreamBuf : public BufferedStreamBuf
{
public:
    static constexpr std::streamsize STREAM_BUFFER_SIZE = 1024;
    // The longest boundary one read can hold together with the line end,
    // the two hyphens and the byte after it.
    static constexpr std::size_t MAX_BOUNDARY_LENGTH = STREAM_BUFFER_SIZE - 4 - 6;

    // The boundary must hold 1 to MAX_BOUNDARY_LENGTH characters.
    MultipartStreamBuf(std::istream& istr, const std::string& boundary);
    ~MultipartStreamBuf() override;

    // Whether the closing delimiter ("--" boundary "--") ended the part.
    bool lastPart() const;

private:
    int readFromDevice(char* buffer, std::streamsize length) override;

    std::istream& _istr;
    std::string _boundary;
    bool _lastPart;
};

class MultipartIOS : public virtual std::ios
{
public:
    MultipartIOS(std::istream& istr, const std::string& boundary);
    ~MultipartIOS() override;

    MultipartStreamBuf* rdbuf();
    bool lastPart() const;

protected:
    MultipartStreamBuf _buf;
};

// The body of one part, as a stream.
class MultipartInputStream : public MultipartIOS, public std::istream
{
public:
    MultipartInputStream(std::istream& istr, const std::string& boundary);
    ~MultipartInputStream() override;
};

} // namespace Net
} // namespace Kivo

#endif
