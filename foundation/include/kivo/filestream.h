#ifndef KIVO_FILESTREAM_H
#define KIVO_FILESTREAM_H

#include "kivo/filestreambuf.h"

#include <istream>
#include <ostream>
#include <string>

namespace Kivo {

// The base of the file streams: holds the buffer and ORs a default mode into
// every open.
class FileIOS : public virtual std::ios
{
public:
    explicit FileIOS(std::ios::openmode defaultMode);
    ~FileIOS() override;

    // Clears the stream state and opens the file with mode | default mode.
    void open(const std::string& path, std::ios::openmode mode);
    // Closes the file; sets badbit when the final flush failed.
    void close();

    FileStreamBuf* rdbuf();

protected:
    FileStreamBuf _buf;
    std::ios::openmode _defaultMode;
};

// Reads a file as a stream. A missing file raises FileNotFoundException.
class FileInputStream : public FileIOS, public std::istream
{
public:
    FileInputStream();
    explicit FileInputStream(const std::string& path, std::ios::openmode mode = std::ios::in);
    ~FileInputStream() override;
};

// Writes a file as a stream; created when missing, not truncated unless
// trunc is given.
class FileOutputStream : public FileIOS, public std::ostream
{
public:
    FileOutputStream();
    explicit FileOutputStream(const std::string& path, std::ios::openmode mode = std::ios::out | std::ios::trunc);
    ~FileOutputStream() override;
};

// Reads and writes one file; pending output is written before a read.
class FileStream : public FileIOS, public std::iostream
{
public:
    FileStream();
    explicit FileStream(const std::string& path, std::ios::openmode mode = std::ios::out | std::ios::in);
    ~FileStream() override;
};

} // namespace Kivo

#endif
