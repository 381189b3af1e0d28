/*
 * Splits an input stream into the parts of a multipart message. The first nextPart call finds the
 * opening boundary line; each call then reads a part's header and sets up a new part stream, which
 * stream() hands out for the body. That part stream takes the boundary line ending its body and
 * notes whether it was the last, so a body must be read to its end before the next nextPart call.
 */
#include "kivo/net/multipartreader.h"

#include "kivo/ascii.h"
#include "kivo/bugcheck.h"
#include "kivo/net/messageheader.h"
#include "kivo/net/netexception.h"

namespace Kivo
{
namespace Net
{

namespace
{

constexpr int eof = std::char_traits<char>::eof();

void checkBoundaryLength(const std::string& boundary)
{
    if (boundary.size() > MultipartStreamBuf::MAX_BOUNDARY_LENGTH)
        throw MultipartException("Boundary too long");
}

} // namespace

MultipartReader::MultipartReader(std::istream& istr) : _istr(istr) {}

MultipartReader::MultipartReader(std::istream& istr, const std::string& boundary)
    : _istr(istr), _boundary(boundary)
{
}

MultipartReader::~MultipartReader() = default;

void MultipartReader::nextPart(MessageHeader& messageHeader)
{
    if (!_pMPI)
    {
        if (_boundary.empty())
            guessBoundary();
        else
            findFirstBoundary();
    }
    else if (_pMPI->lastPart())
    {
        throw MultipartException("No more parts available");
    }
    parseHeader(messageHeader);
    _pMPI.reset();
    _pMPI = std::make_unique<MultipartInputStream>(_istr, _boundary);
}

bool MultipartReader::hasNextPart()
{
    // Before the first part just the source's state is tested, so true does not promise that a
    // boundary will be found.
    return (!_pMPI || !_pMPI->lastPart()) && _istr.good();
}

std::istream& MultipartReader::stream() const
{
    // Valid only after nextPart has succeeded; the next successful call destroys the stream this
    // reference names.
    KIVO_ASSERT_NOT_NULL(_pMPI);
    return *_pMPI;
}

const std::string& MultipartReader::boundary() const
{
    return _boundary;
}

void MultipartReader::findFirstBoundary()
{
    checkBoundaryLength(_boundary);
    const std::string delimiter = "--" + _boundary;
    std::string line;
    do
    {
        // Lines before the boundary are skipped, and no more than the delimiter's length is kept
        // of each, however long it is.
        if (!readLine(line, delimiter.size()))
            throw MultipartException("No boundary line found");
    } while (line != delimiter);
}

void MultipartReader::guessBoundary()
{
    int ch = _istr.get();
    while (Ascii::isSpace(ch))
        ch = _istr.get();
    if (ch != '-' || _istr.get() != '-')
        throw MultipartException("No boundary line found");
    std::string boundary;
    for (ch = _istr.get(); ch != eof && ch != '\r' && ch != '\n'; ch = _istr.get())
    {
        boundary += static_cast<char>(ch);
        // Checked at each character, so an endless first line fails soon after the limit instead
        // of filling memory.
        checkBoundaryLength(boundary);
    }
    // A part stream needs a boundary to look for.
    if (boundary.empty())
        throw MultipartException("No boundary line found");
    if (ch != eof && _istr.peek() == '\n')
        _istr.get();
    // Stored only once complete: after a failure _boundary is still empty.
    _boundary.swap(boundary);
}

void MultipartReader::parseHeader(MessageHeader& messageHeader)
{
    messageHeader.clear();
    messageHeader.read(_istr);
    const int ch = _istr.get();
    if (ch == '\r' && _istr.peek() == '\n')
        _istr.get();
}

bool MultipartReader::readLine(std::string& line, std::size_t n)
{
    line.clear();
    int ch = _istr.get();
    for (; ch != eof && ch != '\r' && ch != '\n'; ch = _istr.get())
    {
        if (line.size() < n)
            line += static_cast<char>(ch);
    }
    // A line cut off by the end of input does not count, even if its text matches the delimiter.
    if (ch == eof)
        return false;
    if (ch == '\r' && _istr.peek() == '\n')
        _istr.get();
    return true;
}

} // namespace Net
} // namespace Kivo
