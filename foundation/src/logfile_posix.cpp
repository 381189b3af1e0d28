#include "kivo/logfile_posix.h"

#include "kivo/exception.h"
#include "kivo/file.h"
#include "privatefile_posix.h"
#include "sharedstream_posix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Kivo
{

namespace
{

const char LINE_END[] = "\r\n";

} // namespace

LogFileImpl::LogFileImpl(const std::string& path)
    : _path(path), _fd(-1), _partial(false), _sharedStream(false)
{
    determineCreationDate();
}

LogFileImpl::~LogFileImpl()
{
    if (_fd >= 0)
        ::close(_fd);
}

void LogFileImpl::determineCreationDate()
{
    File file(_path);
    if (file.exists())
        _creationDate = file.getSize() != 0 ? file.created() : file.getLastModified();
}

void LogFileImpl::open()
{
    int fd = PosixFiles::openPrivateFile(_path, O_WRONLY | O_CREAT | O_APPEND);
    if (fd < 0)
        throw OpenFileException(_path, errno);
    // Other processes may read the file but not write it while it is open.
    _sharedStream = PosixFiles::isSharedStream(fd);
    if (!_sharedStream && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        int error = errno;
        ::close(fd);
        throw OpenFileException(_path, error);
    }
    _fd = fd;
    determineCreationDate();
}

void LogFileImpl::writeImpl(const std::string& text, bool flush)
{
    if (_fd < 0)
        open();
    // One buffer for text and line end, so a line is written whole or not
    // at all as far as one write call allows. After a line that was cut
    // short (a full disk), a line end first: the next line starts on its own.
    std::string line;
    line.reserve(text.size() + 4);
    if (_partial)
        line.append(LINE_END);
    line.append(text).append(LINE_END);
    const char* data = line.data();
    std::size_t left = line.size();
    while (left > 0)
    {
        ssize_t n = ::write(_fd, data, left);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            const int error = errno;
            _partial = _partial || left < line.size();
            throw WriteFileException(_path, error);
        }
        data += n;
        left -= std::size_t(n);
    }
    _partial = false;
    if (flush && !_sharedStream && ::fsync(_fd) != 0)
        throw WriteFileException(_path, errno);
}

UInt64 LogFileImpl::sizeImpl() const
{
    if (_fd >= 0)
    {
        struct stat st;
        if (::fstat(_fd, &st) != 0)
            File::handleLastError(_path);
        return UInt64(st.st_size);
    }
    File file(_path);
    return file.exists() ? file.getSize() : 0;
}

} // namespace Kivo
