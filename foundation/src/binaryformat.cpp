#include "binaryformat.h"

#if defined(__GLIBCXX__)
#include <cxxabi.h>
#endif

namespace Kivo
{
namespace BinaryFormat
{

namespace
{

// Up to this many bytes move one by one through the buffer's inline
// functions, cheaper than its virtual bulk transfer for numbers and marks.
const std::streamsize SMALL_TRANSFER = 8;

// Runs a transfer on a plain stream's buffer; an exception from the buffer
// leaves the stream bad, as the stream's own functions do.
template <class Transfer> std::streamsize transferPlain(std::ios& stream, Transfer transfer)
{
    try
    {
        return transfer(*stream.rdbuf());
    }
#if defined(__GLIBCXX__)
    catch (abi::__forced_unwind&)
    {
        stream.setstate(std::ios::badbit);
        throw;
    }
#endif
    catch (...)
    {
        // A stream's own functions report a failing buffer the same way, by its state.
        stream.setstate(std::ios::badbit);
        return 0;
    }
}

} // namespace

std::streamsize readBytesSlow(std::istream& in, char* buffer, std::streamsize length)
{
    if (!plainStream(in))
    {
        in.read(buffer, length);
        return in.gcount();
    }
    const std::streamsize got = transferPlain(in,
                                              [&](std::streambuf& buf)
                                              {
                                                  if (length > SMALL_TRANSFER)
                                                      return buf.sgetn(buffer, length);
                                                  std::streamsize n = 0;
                                                  for (; n < length; ++n)
                                                  {
                                                      const int c = buf.sbumpc();
                                                      if (c == std::char_traits<char>::eof())
                                                          break;
                                                      buffer[n] = static_cast<char>(c);
                                                  }
                                                  return n;
                                              });
    if (got < length && in.good())
        in.setstate(std::ios::eofbit | std::ios::failbit);
    return got;
}

void writeBytesSlow(std::ostream& out, const char* buffer, std::streamsize length)
{
    if (!plainStream(out) || (out.flags() & std::ios::unitbuf))
    {
        out.write(buffer, length);
        return;
    }
    const std::streamsize put =
        transferPlain(out,
                      [&](std::streambuf& buf)
                      {
                          if (length > SMALL_TRANSFER)
                              return buf.sputn(buffer, length);
                          std::streamsize n = 0;
                          for (; n < length; ++n)
                          {
                              if (buf.sputc(buffer[n]) == std::char_traits<char>::eof())
                                  break;
                          }
                          return n;
                      });
    if (put != length)
        out.setstate(std::ios::badbit);
}

} // namespace BinaryFormat
} // namespace Kivo
