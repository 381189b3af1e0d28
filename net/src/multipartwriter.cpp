/*
 * Writes a multipart message to an output stream. nextPart writes the delimiter line, the header
 * and a blank line, the caller then writes the body to stream(), and close, called once after the
 * last body, adds the closing delimiter. An empty boundary is replaced by a random one at
 * construction.
 */
#include "kivo/net/multipartwriter.h"

#include "kivo/exception.h"
#include "kivo/net/messageheader.h"
#include "kivo/numberformatter.h"
#include "kivo/randomstream.h"

namespace Kivo
{
namespace Net
{

MultipartWriter::MultipartWriter(std::ostream& ostr) : MultipartWriter(ostr, std::string()) {}

MultipartWriter::MultipartWriter(std::ostream& ostr, const std::string& boundary)
    : _ostr(ostr), _boundary(boundary.empty() ? createBoundary() : boundary), _firstPart(true)
{
}

MultipartWriter::~MultipartWriter() = default;

void MultipartWriter::nextPart(const MessageHeader& header)
{
    // This line break ends the previous body and belongs to the delimiter; the first part has no
    // body before it.
    if (!_firstPart)
        _ostr << "\r\n";
    _firstPart = false;
    _ostr << "--" << _boundary << "\r\n";
    header.write(_ostr);
    _ostr << "\r\n";
}

void MultipartWriter::close()
{
    _ostr << "\r\n--" << _boundary << "--\r\n";
}

std::ostream& MultipartWriter::stream()
{
    return _ostr;
}

const std::string& MultipartWriter::boundary() const
{
    return _boundary;
}

std::string MultipartWriter::createBoundary()
{
    RandomInputStream random;
    UInt32 numbers[2];
    random.read(reinterpret_cast<char*>(numbers), sizeof(numbers));
    // After a short read the numbers would be partly uninitialised.
    if (!random)
        throw IOException("Cannot read the random source for a multipart boundary");
    std::string boundary("MIME_boundary_");
    for (UInt32 number : numbers)
        NumberFormatter::appendHex(boundary, number, 8);
    return boundary;
}

} // namespace Net
} // namespace Kivo
