#include "mediafile.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace RUdOV
{
namespace ContentDevice
{

namespace
{

using Descriptor = Kivo::PosixDescriptor;

// Without openat2: the names one by one from the folder, following no link.
int openWithoutLinks(int folder, const std::string& relative, int flags)
{
    Descriptor current(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    std::string::size_type start = 0;
    for (;;)
    {
        const auto slash = relative.find('/', start);
        const std::string name = relative.substr(start, slash == std::string::npos ? slash : slash - start);
        if (slash == std::string::npos)
            return ::openat(current.get(), name.c_str(), flags | O_NOFOLLOW);
        current.reset(::openat(current.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (current.get() < 0)
            return -1;
        start = slash + 1;
    }
}

// relative opened beneath the folder's descriptor: the kernel refuses every
// step of the resolution that would leave it (a "..", an absolute or
// outward link, a mount point's magic link).
int openBeneath(int folder, const std::string& relative, int flags)
{
    open_how how{};
    how.flags = static_cast<unsigned long long>(flags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, folder, relative.c_str(), &how, sizeof(how));
    if (fd >= 0 || errno != ENOSYS)
        return static_cast<int>(fd);
    return openWithoutLinks(folder, relative, flags);
}

// Names that are no step down into the folder are refused before the file
// system sees them.
bool isPlainRelative(const std::string& relative)
{
    if (relative.empty() || relative.front() == '/' || relative.find('\0') != std::string::npos)
        return false;
    std::string::size_type start = 0;
    for (;;)
    {
        const auto slash = relative.find('/', start);
        const std::string name = relative.substr(start, slash == std::string::npos ? slash : slash - start);
        if (name.empty() || name == "." || name == "..")
            return false;
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

// Where the open descriptor's file lies, as the kernel names it now.
std::string pathOf(int fd)
{
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof(target));
    return length > 0 && static_cast<std::size_t>(length) < sizeof(target)
               ? std::string(target, static_cast<std::size_t>(length))
               : std::string();
}

} // namespace

MediaRoot::MediaRoot(const std::string& folder)
    : _fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC))
{
    if (_fd.get() < 0)
        return;
    _realPath = pathOf(_fd.get());
    if (!_realPath.empty() && _realPath.back() != '/')
        _realPath += '/';
}

MediaFile::MediaFile(const std::string& folder, const std::string& relative, Access access)
    : MediaFile(MediaRoot(folder), relative, access)
{
}

MediaFile::MediaFile(const MediaRoot& folder, const std::string& relative, Access access)
    : _status{}, _kind(MediaEntryKind::NONE)
{
    if (!isPlainRelative(relative) || folder.descriptor() < 0)
        return;
    // Not blocking: a named pipe put in the folder must not hold a worker
    // until someone writes to it; it is refused below as no regular file.
    const int flags =
        access == Access::READ ? O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC : O_PATH | O_CLOEXEC;
    Descriptor opened(openBeneath(folder.descriptor(), relative, flags));
    if (opened.get() < 0 || ::fstat(opened.get(), &_status) != 0)
        return;
    // The descriptor itself, not the name, must lie under the folder. The
    // opening above already kept to it; where the system cannot name an
    // open file's place (no /proc), that stands alone.
    const std::string& root = folder.realPath();
    const std::string where = pathOf(opened.get());
    if (!root.empty() && !where.empty() && where.compare(0, root.size(), root) != 0)
        return;
    if (S_ISREG(_status.st_mode))
        _kind = MediaEntryKind::FILE;
    else if (S_ISDIR(_status.st_mode) && access == Access::LOOK)
        _kind = MediaEntryKind::FOLDER;
    else
        return;
    _fd.reset(opened.release());
}

} // namespace ContentDevice
} // namespace RUdOV
