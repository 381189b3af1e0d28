#ifndef KIVO_BINARYFORMAT_H
#define KIVO_BINARYFORMAT_H

// What the binary reader and writer share: when to flip, flipping any
// number through the unsigned integer of its size, and moving bytes as the
// stream's read and write do, through the buffer when the stream allows.

#include "kivo/byteorder.h"

#include <cstring>
#include <istream>
#include <ostream>
#include <type_traits>
#if defined(__GLIBCXX__)
#include <cxxabi.h>
#endif

namespace Kivo
{
namespace BinaryFormat
{

// The stream byte orders of BinaryReader and BinaryWriter.
enum
{
    BIG_ENDIAN_ORDER = 2,
    LITTLE_ENDIAN_ORDER = 3
};

// True when values in the given stream order must be reversed against the
// host's; the native order and unknown values never flip.
inline bool flipNeeded(int byteOrder)
{
    if (ByteOrder::isBigEndianHost())
        return byteOrder == LITTLE_ENDIAN_ORDER;
    return byteOrder == BIG_ENDIAN_ORDER;
}

template <std::size_t N> struct UIntOfSize;
template <> struct UIntOfSize<2>
{
    using Type = UInt16;
};
template <> struct UIntOfSize<4>
{
    using Type = UInt32;
};
template <> struct UIntOfSize<8>
{
    using Type = UInt64;
};

// Reverses the bytes of a 2-, 4- or 8-byte number, floats included.
template <class T> T flip(T value)
{
    static_assert(std::is_arithmetic<T>::value, "numbers only");
    using U = typename UIntOfSize<sizeof(T)>::Type;
    U bits;
    std::memcpy(&bits, &value, sizeof(T));
    bits = ByteOrder::flipBytes(bits);
    std::memcpy(&value, &bits, sizeof(T));
    return value;
}

// A stream in this state reads and writes through its buffer exactly as
// its own read, write and put would, without the sentry each of those
// builds: no error, no exception mask, no tied stream to flush first.
inline bool plainStream(const std::ios& stream)
{
    return stream.rdstate() == std::ios::goodbit && stream.exceptions() == std::ios::goodbit &&
           stream.tie() == nullptr;
}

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

// What std::istream::read does, bytes read returned: end of input sets
// eofbit and failbit.
inline std::streamsize readBytes(std::istream& in, char* buffer, std::streamsize length)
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

// What std::ostream::write does: a short write sets badbit.
inline void writeBytes(std::ostream& out, const char* buffer, std::streamsize length)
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

#endif
