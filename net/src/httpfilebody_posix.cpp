#include "httpfilebody.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kivo
{
namespace Net
{

namespace
{

// The most one sendfile call moves: well below its limit of about 2 GB.
const UInt64 MAX_SENDFILE_STEP = UInt64(1) << 30;

} // namespace

HTTPFileBody::HTTPFileBody(const std::string& path)
    : _fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), _fileSize(0), _offset(0), _remaining(0)
{
    struct stat status
    {
    };
    if (_fd < 0 || ::fstat(_fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        if (_fd >= 0)
            ::close(_fd);
        throw OpenFileException(path);
    }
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
        else if (errno != EINTR)
        {
            return FAILED;
        }
    }
    return DONE;
}

} // namespace Net
} // namespace Kivo
