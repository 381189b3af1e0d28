#ifndef KIVO_BINARYBUFFER_H
#define KIVO_BINARYBUFFER_H

// The buffer of a plain stream, as BinaryReader and BinaryWriter reach it
// on their inline paths: a value whose bytes are buffered (or fit the room
// left) is copied in one step, without the stream's sentry or a virtual
// call. Anything else takes their out-of-line paths. readBytes and
// writeBytes move runs of bytes as the stream's read and write do.

#include <algorithm>
#include <climits>
#include <cstring>
#include <ios>
#include <istream>
#include <ostream>
#include <streambuf>

namespace Kivo
{
namespace BinaryFormat
{

// A stream in this state reads and writes through its buffer exactly as
// its own read, write and put would, without the sentry each of those
// builds: no error, no exception mask, no tied stream to flush first.
inline bool plainStream(const std::ios& stream)
{
    return stream.rdstate() == std::ios::goodbit && stream.exceptions() == std::ios::goodbit &&
           stream.tie() == nullptr;
}

// The get and put areas of any stream buffer. The areas are what the
// buffer's own inline functions (sgetc, sbumpc, sputc) work on; moving a
// run of bytes in or out of them in one copy is what sgetn and sputn do
// when the run fits, without their virtual call or byte-by-byte loop.
class BufferAreas : public std::streambuf
{
public:
    // Bytes buffered for reading, and the first of them.
    static std::streamsize readable(std::streambuf& buf)
    {
        return (buf.*&BufferAreas::egptr)() - (buf.*&BufferAreas::gptr)();
    }
    static char* next(std::streambuf& buf) { return (buf.*&BufferAreas::gptr)(); }
    // Consumes length of the readable bytes.
    static void consume(std::streambuf& buf, std::streamsize length)
    {
        (buf.*&BufferAreas::setg)((buf.*&BufferAreas::eback)(), (buf.*&BufferAreas::gptr)() + length,
                                  (buf.*&BufferAreas::egptr)());
    }
    // Room left for writing, and where it starts.
    static std::streamsize writable(std::streambuf& buf)
    {
        return (buf.*&BufferAreas::epptr)() - (buf.*&BufferAreas::pptr)();
    }
    static char* free(std::streambuf& buf) { return (buf.*&BufferAreas::pptr)(); }
    // Marks length bytes of the room as written; pbump takes an int.
    static void commit(std::streambuf& buf, std::streamsize length)
    {
        while (length > 0)
        {
            const int step = static_cast<int>(std::min<std::streamsize>(length, INT_MAX));
            (buf.*&BufferAreas::pbump)(step);
            length -= step;
        }
    }
};

// The bytes a plain stream's buffer holds for reading, from p on; none for
// any other stream, whose reads must go through the stream's functions.
inline std::streamsize buffered(std::istream& in, const char*& p)
{
    if (!plainStream(in))
        return 0;
    std::streambuf& buf = *in.rdbuf();
    p = BufferAreas::next(buf);
    return BufferAreas::readable(buf);
}

// Consumes length of the bytes buffered() reported.
inline void skipBuffered(std::istream& in, std::streamsize length)
{
    BufferAreas::consume(*in.rdbuf(), length);
}

// The next length bytes of a plain stream when its buffer holds them all,
// consumed; null otherwise (and nothing consumed), for the caller to take
// the slow path.
inline const char* takeBuffered(std::istream& in, std::streamsize length)
{
    const char* p = nullptr;
    if (length <= 0 || buffered(in, p) < length)
        return nullptr;
    skipBuffered(in, length);
    return p;
}

// Where a plain stream's buffer has room for length more bytes (0 < length),
// for the caller to fill and then commit; null for any other stream or
// when the room is short.
inline char* roomFor(std::ostream& out, std::streamsize length)
{
    if (!plainStream(out) || (out.flags() & std::ios::unitbuf))
        return nullptr;
    std::streambuf& buf = *out.rdbuf();
    return BufferAreas::writable(buf) >= length ? BufferAreas::free(buf) : nullptr;
}

// Marks length bytes of the room roomFor() gave as written.
inline void commitWritten(std::ostream& out, std::streamsize length)
{
    BufferAreas::commit(*out.rdbuf(), length);
}

// What std::istream::read does, through the buffer's virtual functions.
std::streamsize readBytesSlow(std::istream& in, char* buffer, std::streamsize length);

// What std::istream::read does, bytes read returned: end of input sets
// eofbit and failbit. A run already buffered is copied out at once.
inline std::streamsize readBytes(std::istream& in, char* buffer, std::streamsize length)
{
    if (const char* p = takeBuffered(in, length))
    {
        std::memcpy(buffer, p, static_cast<std::size_t>(length));
        return length;
    }
    return readBytesSlow(in, buffer, length);
}

// What std::ostream::write does, through the buffer's virtual functions.
void writeBytesSlow(std::ostream& out, const char* buffer, std::streamsize length);

// What std::ostream::write does: a short write sets badbit. A run that
// fits the buffer's room is copied in at once.
inline void writeBytes(std::ostream& out, const char* buffer, std::streamsize length)
{
    if (length > 0)
    {
        if (char* p = roomFor(out, length))
        {
            std::memcpy(p, buffer, static_cast<std::size_t>(length));
            commitWritten(out, length);
            return;
        }
    }
    writeBytesSlow(out, buffer, length);
}

} // namespace BinaryFormat
} // namespace Kivo

#endif
