#ifndef KIVO_INFLATINGSTREAM_H
#define KIVO_INFLATINGSTREAM_H

#include "kivo/bufferedstreambuf.h"

#include <istream>
#include <memory>
#include <ostream>
#include <zlib.h>

namespace Kivo
{

// Decompresses with zlib in either direction: as an input buffer it
// delivers the decompressed form of another stream; as an output buffer it
// decompresses what is written into another stream. Corrupt or truncated
// data throws IOException with zlib's text.
class InflatingStreamBuf : public BufferedStreamBuf
{
public:
    // The container: zlib (window bits 15), gzip (31), or zlib read
    // leniently: a data error met when all input read so far is used up is
    // taken for the end of the data.
    enum StreamType
    {
        STREAM_ZLIB = 0,
        STREAM_GZIP = 1,
        STREAM_ZLIB_LENIENT = 2
    };

    InflatingStreamBuf(std::istream& istr, StreamType type);
    // Window bits passed to zlib as they are; data errors read leniently.
    InflatingStreamBuf(std::istream& istr, int windowBits);
    InflatingStreamBuf(std::ostream& ostr, StreamType type);
    InflatingStreamBuf(std::ostream& ostr, int windowBits);
    // Closes, ignoring any exception.
    ~InflatingStreamBuf() override;

    // Passes pending output on and detaches from the wrapped stream. An
    // output buffer given compressed data that did not reach its end throws
    // IOException "buffer error" (unless read leniently). Returns 0.
    int close();
    // Readies an input buffer for a further compressed stream from the same
    // source, after the end of the previous one.
    void reset();
    // Readies an input buffer for a compressed stream from istr, on the
    // zlib state and buffers of this one, which spares setting them up anew
    // for each of many short streams. Unread input of the stream before is
    // dropped. An output buffer throws IllegalStateException.
    void reset(std::istream& istr);

private:
    enum
    {
        // Large enough that zlib's fast loop runs for most of each block
        // and its window takes a copy of the output seldom.
        STREAM_BUFFER_SIZE = 65536,
        // Reads of at least this much bypass the stream buffer.
        DIRECT_READ_SIZE = STREAM_BUFFER_SIZE / 2
    };

    InflatingStreamBuf(std::istream* pIstr, std::ostream* pOstr, std::ios::openmode mode, int windowBits,
                       bool check);

    // A large read inflates straight into the caller's memory, sparing the
    // copy out of the stream buffer; the last characters stay available for
    // putting back.
    std::streamsize xsgetn(char* s, std::streamsize count) override;
    int readFromDevice(char* buffer, std::streamsize length) override;
    int writeToDevice(const char* buffer, std::streamsize length) override;
    // After the end of a gzip member: whether another member follows in the
    // source; if so zlib is ready to read it.
    bool startNextMember();

    std::istream* _pIstr;
    std::ostream* _pOstr;
    std::unique_ptr<char[]> _buffer;
    z_stream _zstr;
    bool _eof;
    bool _check;
    bool _gzip;
};

// Holds the inflating buffer for the stream classes.
class InflatingIOS : public virtual std::ios
{
public:
    InflatingIOS(std::ostream& ostr, InflatingStreamBuf::StreamType type);
    InflatingIOS(std::ostream& ostr, int windowBits);
    InflatingIOS(std::istream& istr, InflatingStreamBuf::StreamType type);
    InflatingIOS(std::istream& istr, int windowBits);
    ~InflatingIOS() override;

    InflatingStreamBuf* rdbuf();

protected:
    InflatingStreamBuf _buf;
};

// An input stream that delivers the decompressed form of another stream. A
// gzip source of several members reads as their concatenation.
class InflatingInputStream : public InflatingIOS, public std::istream
{
public:
    InflatingInputStream(std::istream& istr,
                         InflatingStreamBuf::StreamType type = InflatingStreamBuf::STREAM_ZLIB);
    InflatingInputStream(std::istream& istr, int windowBits);
    ~InflatingInputStream() override;

    // Continues with the next compressed stream of the source and clears
    // the stream's state.
    void reset();
    // Reads a compressed stream from istr next (see
    // InflatingStreamBuf::reset(istr)) and clears the stream's state.
    void reset(std::istream& istr);
};

// An output stream that writes the decompressed form of what it is given to
// another stream.
class InflatingOutputStream : public InflatingIOS, public std::ostream
{
public:
    InflatingOutputStream(std::ostream& ostr,
                          InflatingStreamBuf::StreamType type = InflatingStreamBuf::STREAM_ZLIB);
    InflatingOutputStream(std::ostream& ostr, int windowBits);
    ~InflatingOutputStream() override;

    int close();
};

} // namespace Kivo

#endif
