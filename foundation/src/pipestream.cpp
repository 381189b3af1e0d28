/*
 * Puts buffered standard streams on top of a Pipe. PipeIOS holds the buffer that the input and
 * output streams share as their base, and the buffer passes full or flushed blocks to the pipe.
 */
#include "kivo/pipestream.h"

#include "kivo/reportederrors.h"

namespace Kivo
{

namespace
{

const std::streamsize PIPE_BUFFER_SIZE = 1024;

} // namespace

PipeStreamBuf::PipeStreamBuf(const Pipe& pipe, std::ios::openmode mode)
    : BufferedStreamBuf(PIPE_BUFFER_SIZE, mode), _pipe(pipe)
{
}

PipeStreamBuf::~PipeStreamBuf() = default;

int PipeStreamBuf::readFromDevice(char* buffer, std::streamsize length)
{
    return _pipe.readData(buffer, static_cast<int>(length));
}

int PipeStreamBuf::writeToDevice(const char* buffer, std::streamsize length)
{
    return _pipe.writeData(buffer, static_cast<int>(length));
}

void PipeStreamBuf::close()
{
    // Buffered bytes must go out first, since nothing can be written after the write end is
    // closed. That closing lets the reader reach end of file.
    sync();
    _pipe.close(Pipe::CLOSE_WRITE_END);
}

PipeIOS::PipeIOS(const Pipe& pipe, std::ios::openmode mode) : _buf(pipe, mode)
{
    init(&_buf);
}

PipeIOS::~PipeIOS()
{
    try
    {
        _buf.sync();
    }
    catch (...)
    {
        // An exception leaving a destructor would end the program, so a failed last flush is only
        // reported.
        reportCurrentException();
    }
}

PipeStreamBuf* PipeIOS::rdbuf()
{
    return &_buf;
}

PipeInputStream::PipeInputStream(const Pipe& pipe) : PipeIOS(pipe, std::ios::in), std::istream(&_buf) {}

PipeInputStream::~PipeInputStream() = default;

PipeOutputStream::PipeOutputStream(const Pipe& pipe) : PipeIOS(pipe, std::ios::out), std::ostream(&_buf) {}

PipeOutputStream::~PipeOutputStream() = default;

void PipeOutputStream::close()
{
    flush();
    _buf.close();
}

} // namespace Kivo
