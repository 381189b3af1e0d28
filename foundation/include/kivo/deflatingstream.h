#ifndef KIVO_DEFLATINGSTREAM_H
#define KIVO_DEFLATINGSTREAM_H

#include "kivo/bufferedstreambuf.h"

#include <istream>
#include <memory>
#include <ostream>
#include <zlib.h>

namespace Kivo
{

// Compresses with zlib in either direction: as an output buffer it
// compresses what is written into another stream; as an input buffer it
// delivers the compressed form of another stream. zlib errors throw
// IOException with zlib's text.
class DeflatingStreamBuf : public BufferedStreamBuf
{
public:
    // The container: zlib (window bits 15) or gzip (31). Any other value
    // means zlib.
    enum StreamType
    {
        STREAM_ZLIB = 0,
        STREAM_GZIP = 1
    };

    // level: a zlib compression level, 0 to 9, or -1 for zlib's default.
    // windowBits: passed to zlib as they are.
    DeflatingStreamBuf(std::istream& istr, StreamType type, int level);
    DeflatingStreamBuf(std::istream& istr, int windowBits, int level);
    DeflatingStreamBuf(std::ostream& ostr, StreamType type, int level);
    DeflatingStreamBuf(std::ostream& ostr, int windowBits, int level);
    // Closes, ignoring any exception; call close() to learn of failures.
    ~DeflatingStreamBuf() override;

    // Compresses pending output and writes the end of the compressed stream
    // (once, even when nothing was written). Writes fail afterwards and
    // reads deliver the end of the data. Returns 0.
    int close();

    // Begins a further compressed stream into ostr, of the same container
    // and level, on the zlib state and buffers of this one, which spares
    // setting them up anew for each of many short streams. Whatever was
    // pending of the stream before is dropped: close it first. Only for an
    // output buffer; an input buffer throws IllegalStateException.
    void restart(std::ostream& ostr);

    // Passes pending output on and makes everything written so far
    // decodable by the receiver without ending the compressed stream.
    int sync() override;

private:
    enum
    {
        STREAM_BUFFER_SIZE = 1024
    };

    DeflatingStreamBuf(std::istream* pIstr, std::ostream* pOstr, std::ios::openmode mode, int windowBits,
                       int level);

    int readFromDevice(char* buffer, std::streamsize length) override;
    int writeToDevice(const char* buffer, std::streamsize length) override;
    // Refills zlib's input; at the end of the source starts finishing.
    void refill();

    std::istream* _pIstr;
    std::ostream* _pOstr;
    std::unique_ptr<char[]> _buffer;
    z_stream _zstr;
    bool _eof;
};

// Holds the deflating buffer for the stream classes.
class DeflatingIOS : public virtual std::ios
{
public:
    DeflatingIOS(std::ostream& ostr, DeflatingStreamBuf::StreamType type, int level);
    DeflatingIOS(std::ostream& ostr, int windowBits, int level);
    DeflatingIOS(std::istream& istr, DeflatingStreamBuf::StreamType type, int level);
    DeflatingIOS(std::istream& istr, int windowBits, int level);
    ~DeflatingIOS() override;

    DeflatingStreamBuf* rdbuf();

protected:
    DeflatingStreamBuf _buf;
};

// An output stream that writes the compressed form of what it is given to
// another stream. close() writes the end of the compressed stream.
class DeflatingOutputStream : public DeflatingIOS, public std::ostream
{
public:
    DeflatingOutputStream(std::ostream& ostr,
                          DeflatingStreamBuf::StreamType type = DeflatingStreamBuf::STREAM_ZLIB,
                          int level = Z_DEFAULT_COMPRESSION);
    DeflatingOutputStream(std::ostream& ostr, int windowBits, int level);
    ~DeflatingOutputStream() override;

    int close();
    int sync();
    // Begins a further compressed stream into ostr (see
    // DeflatingStreamBuf::restart) and clears the stream's state.
    void restart(std::ostream& ostr);
};

// An input stream that delivers the compressed form of another stream.
class DeflatingInputStream : public DeflatingIOS, public std::istream
{
public:
    DeflatingInputStream(std::istream& istr,
                         DeflatingStreamBuf::StreamType type = DeflatingStreamBuf::STREAM_ZLIB,
                         int level = Z_DEFAULT_COMPRESSION);
    DeflatingInputStream(std::istream& istr, int windowBits, int level);
    ~DeflatingInputStream() override;
};

} // namespace Kivo

#endif
