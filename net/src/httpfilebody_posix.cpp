#include "httpfilebody.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/sigpipesuppressor_posix.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <ostream>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Kivo
{
namespace Net
{

namespace
{

// The most one sendfile call moves: well below its limit of about 2 GB.
const UInt64 MAX_SENDFILE_STEP = UInt64(1) << 30;
// The piece of the file read at a time where it goes through a stream.
const std::size_t COPY_STEP = 64 * 1024;

} // namespace

HTTPFileBody::HTTPFileBody(const std::string& path) : _fd(-1), _fileSize(0), _offset(0), _remaining(0)
{
    adopt(::open(path.c_str(), O_RDONLY | O_CLOEXEC), path);
}

HTTPFileBody::HTTPFileBody(int fd, const std::string& name) : _fd(-1), _fileSize(0), _offset(0), _remaining(0)
{
    adopt(::fcntl(fd, F_DUPFD_CLOEXEC, 0), name);
}

void HTTPFileBody::adopt(int fd, const std::string& name)
{
    struct stat status
    {
    };
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        if (fd >= 0)
            ::close(fd);
        throw OpenFileException(name);
    }
    _fd = fd;
    _fileSize = UInt64(status.st_size);
    _remaining = _fileSize;
}

HTTPFileBody::~HTTPFileBody()
{
    ::close(_fd);
}

void HTTPFileBody::setPart(UInt64 offset, UInt64 length)
{
    KIVO_ASSERT(offset <= _fileSize && length <= _fileSize - offset);
    _offset = offset;
    _remaining = length;
}

HTTPFileBody::Progress HTTPFileBody::sendSome(int socketFd)
{
    // sendfile has no flag against SIGPIPE, as send has: a client that has
    // gone must not end a program that keeps the signal's default.
    SigPipeSuppressor suppressor;
    while (_remaining > 0)
    {
        off_t offset = off_t(_offset);
        const ssize_t sent =
            ::sendfile(socketFd, _fd, &offset, std::size_t(std::min(_remaining, MAX_SENDFILE_STEP)));
        if (sent > 0)
        {
            _offset += UInt64(sent);
            _remaining -= UInt64(sent);
        }
        else if (sent == 0)
        {
            // The file is shorter than when its length was announced: the
            // answer cannot be completed.
            return FAILED;
        }
        else if (errno == EAGAIN || errno == EWOULDBLOCK)
        {
            return MORE;
        }
        else if (errno == EPIPE)
        {
            suppressor.discardRaisedSignal();
            return FAILED;
        }
        else if (errno != EINTR)
        {
            return FAILED;
        }
    }
    return DONE;
}

void HTTPFileBody::copyTo(std::ostream& ostr)
{
    std::vector<char> buffer(std::size_t(std::min<UInt64>(_remaining, COPY_STEP)));
    while (_remaining > 0 && ostr.good())
    {
        const ssize_t n = ::pread(_fd, buffer.data(),
                                  std::size_t(std::min<UInt64>(_remaining, buffer.size())), off_t(_offset));
        if (n < 0 && errno == EINTR)
            continue;
        // A file shorter than when its length was announced cannot
        // complete the answer.
        if (n <= 0)
            throw ReadFileException("File ended before its announced length");
        ostr.write(buffer.data(), std::streamsize(n));
        _offset += UInt64(n);
        _remaining -= UInt64(n);
    }
    ostr.flush();
    if (!ostr.good())
        throw WriteFileException("Cannot send the file body");
}

} // namespace Net
} // namespace Kivo
