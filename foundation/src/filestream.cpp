/*
 * Connects the standard input, output and two-way streams to one file buffer held by FileIOS. Each
 * stream class passes its direction to FileIOS and the buffer's address to its standard stream
 * base, and opening and closing are shared.
 */
#include "kivo/filestream.h"

namespace Kivo {

FileIOS::FileIOS(std::ios::openmode defaultMode) : _defaultMode(defaultMode) {}

FileIOS::~FileIOS() = default;

void FileIOS::open(const std::string& path, std::ios::openmode mode)
{
    // Error flags left from earlier use would otherwise make the newly opened stream fail.
    clear();
    // The class's own direction is always added, so an input stream reads whatever mode the caller
    // passes.
    _buf.open(path, mode | _defaultMode);
}

void FileIOS::close()
{
    // A failed close is reported through the stream state.
    if (!_buf.close())
        setstate(std::ios::badbit);
}

FileStreamBuf* FileIOS::rdbuf()
{
    return &_buf;
}

FileInputStream::FileInputStream() : FileIOS(std::ios::in), std::istream(&_buf) {}

FileInputStream::FileInputStream(const std::string& path, std::ios::openmode mode)
    : FileIOS(std::ios::in), std::istream(&_buf)
{
    open(path, mode);
}

FileInputStream::~FileInputStream() = default;

FileOutputStream::FileOutputStream() : FileIOS(std::ios::out), std::ostream(&_buf) {}

FileOutputStream::FileOutputStream(const std::string& path, std::ios::openmode mode)
    : FileIOS(std::ios::out), std::ostream(&_buf)
{
    open(path, mode);
}

FileOutputStream::~FileOutputStream() = default;

FileStream::FileStream() : FileIOS(std::ios::in | std::ios::out), std::iostream(&_buf) {}

FileStream::FileStream(const std::string& path, std::ios::openmode mode)
    : FileIOS(std::ios::in | std::ios::out), std::iostream(&_buf)
{
    open(path, mode);
}

FileStream::~FileStream() = default;

} // namespace Kivo
