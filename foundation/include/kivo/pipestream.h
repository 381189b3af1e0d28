#ifndef KIVO_PIPESTREAM_H
#define KIVO_PIPESTREAM_H

#include "kivo/bufferedstreambuf.h"
#include "kivo/pipe.h"

#include <istream>
#include <ostream>

namespace Kivo {

// A stream buffer over one direction of a pipe: reads from its read end or
// writes to its write end, in blocks.
class PipeStreamBuf : public BufferedStreamBuf
{
public:
    PipeStreamBuf(const Pipe& pipe, std::ios::openmode mode);
    ~PipeStreamBuf() override;

    // Writes what is buffered and closes the pipe's write end, so that the
    // reader sees the end of data.
    void close();

protected:
    int readFromDevice(char* buffer, std::streamsize length) override;
    int writeToDevice(const char* buffer, std::streamsize length) override;

private:
    Pipe _pipe;
};

// The stream base of the pipe streams. Output still buffered when the
// stream goes is written then.
class PipeIOS : public virtual std::ios
{
public:
    PipeIOS(const Pipe& pipe, std::ios::openmode mode);
    ~PipeIOS() override;

    PipeStreamBuf* rdbuf();

protected:
    PipeStreamBuf _buf;
};

// Reads from a pipe, typically the output of a launched process; reaches
// the end of the stream once every writer has closed its end.
class PipeInputStream : public PipeIOS, public std::istream
{
public:
    explicit PipeInputStream(const Pipe& pipe);
    ~PipeInputStream() override;
};

// Writes to a pipe, typically the input of a launched process.
class PipeOutputStream : public PipeIOS, public std::ostream
{
public:
    explicit PipeOutputStream(const Pipe& pipe);
    ~PipeOutputStream() override;

    // Flushes and closes the write end: the reader gets the end of data.
    void close();
};

} // namespace Kivo

#endif
