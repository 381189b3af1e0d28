#ifndef KIVO_NET_MULTIPARTREADER_H
#define KIVO_NET_MULTIPARTREADER_H

#include "kivo/net/multipartstream.h"

#include <istream>
#include <memory>
#include <string>

namespace Kivo
{
namespace Net
{

class MessageHeader;

// Reads a MIME multipart body part by part. Each part's header is read into
// the caller's MessageHeader (within its field limit) and its body is
// delivered by stream(), which the caller must read to its end before the
// next nextPart(). The boundary is given, or taken from the first delimiter
// line; it may hold at most MultipartStreamBuf::MAX_BOUNDARY_LENGTH
// characters.
class MultipartReader
{
public:
    // The boundary is taken from the first delimiter line.
    explicit MultipartReader(std::istream& istr);
    // The boundary without the leading hyphens; empty: taken from the input.
    MultipartReader(std::istream& istr, const std::string& boundary);
    ~MultipartReader();

    MultipartReader(const MultipartReader&) = delete;
    MultipartReader& operator=(const MultipartReader&) = delete;

    // Moves to the next part and reads its header. Throws MultipartException
    // when no delimiter line is found, when the boundary is too long or after
    // the closing delimiter, MessageException on a malformed part header.
    void nextPart(MessageHeader& messageHeader);
    // Whether another part may follow: the closing delimiter has not been
    // seen and the input is still good.
    bool hasNextPart();
    // The current part's body; NullPointerException before the first part.
    std::istream& stream() const;
    const std::string& boundary() const;

private:
    void findFirstBoundary();
    void guessBoundary();
    void parseHeader(MessageHeader& messageHeader);
    // Reads one line, keeping at most n characters of it; false when the
    // input ends before a line end.
    bool readLine(std::string& line, std::size_t n);

    std::istream& _istr;
    std::string _boundary;
    std::unique_ptr<MultipartInputStream> _pMPI;
};

} // namespace Net
} // namespace Kivo

#endif
