#ifndef KIVO_NET_MULTIPARTWRITER_H
#define KIVO_NET_MULTIPARTWRITER_H

#include <ostream>
#include <string>

namespace Kivo
{
namespace Net
{

class MessageHeader;

// Writes a MIME multipart body: for each part a delimiter line, the part's
// header fields and, written by the caller to stream(), its body; close()
// writes the closing delimiter. Nothing is written on construction or
// destruction.
class MultipartWriter
{
public:
    // Uses createBoundary().
    explicit MultipartWriter(std::ostream& ostr);
    // An empty boundary is replaced by createBoundary().
    MultipartWriter(std::ostream& ostr, const std::string& boundary);
    ~MultipartWriter();

    MultipartWriter(const MultipartWriter&) = delete;
    MultipartWriter& operator=(const MultipartWriter&) = delete;

    // Starts a part: the delimiter line, the header fields and the empty line.
    void nextPart(const MessageHeader& header);
    // Writes the closing delimiter.
    void close();

    std::ostream& stream();
    const std::string& boundary() const;

    // "MIME_boundary_" and 16 upper-case hexadecimal digits from the
    // cryptographic random source, so that a peer cannot predict the
    // boundary and place it inside a part's content.
    static std::string createBoundary();

private:
    std::ostream& _ostr;
    std::string _boundary;
    bool _firstPart;
};

} // namespace Net
} // namespace Kivo

#endif
