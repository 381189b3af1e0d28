/*
 * Carries out the file operations with POSIX and Linux system calls on one stored path. The path
 * is normalized whenever it is set, and each query asks the file system anew instead of keeping
 * results. Most queries follow symbolic links through stat(); link detection, removal and the
 * existence check before a rename use lstat() to see the entry itself. Failures that are not an
 * ordinary answer go through handleLastErrorImpl to handleErrorImpl, which turns the errno value
 * into an exception.
 */
#include "kivo/file_posix.h"

#include "kivo/bugcheck.h"
#include "kivo/descriptor_posix.h"
#include "kivo/exception.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace Kivo {

namespace {

// Converts to microseconds and drops the finer digits: 2 s and 500,000,700 ns become 2,500,000.
Timestamp toTimestamp(const struct timespec& ts)
{
    return Timestamp(Timestamp::TimeVal(ts.tv_sec) * Timestamp::resolution() + ts.tv_nsec / 1000);
}

// write() may take fewer bytes than offered, so the rest is offered again: after 40,000 of 65,536
// bytes, 25,536 remain. On false, errno still holds the cause for the caller.
bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        ssize_t n = ::write(fd, data, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

} // namespace

FileImpl::FileImpl() = default;

FileImpl::FileImpl(const std::string& path) : _path(normalize(path)) {}

FileImpl::~FileImpl() = default;

// Drops one trailing slash but keeps the root "/". With the slash left on, lstat() would follow a
// link to a directory, and isHiddenImpl would find an empty name.
std::string FileImpl::normalize(const std::string& path)
{
    if (path.size() > 1 && path.back() == '/')
        return path.substr(0, path.size() - 1);
    return path;
}

void FileImpl::swapImpl(FileImpl& file)
{
    std::swap(_path, file._path);
}

void FileImpl::setPathImpl(const std::string& path)
{
    _path = normalize(path);
}

// A link whose target is missing counts as not existing, because stat() follows it. Other errors,
// such as a parent that may not be searched, leave the question open and throw.
bool FileImpl::existsImpl() const
{
    KIVO_ASSERT(!_path.empty());
    struct stat st;
    if (::stat(_path.c_str(), &st) == 0)
        return true;
    if (errno == ENOENT || errno == ENOTDIR)
        return false;
    // No return is needed here or in the similar functions below, since this call always throws.
    handleLastErrorImpl(_path);
}

// Only a refused permission answers false; a missing entry throws.
bool FileImpl::canReadImpl() const
{
    KIVO_ASSERT(!_path.empty());
    if (::access(_path.c_str(), R_OK) == 0)
        return true;
    if (errno == EACCES)
        return false;
    handleLastErrorImpl(_path);
}

bool FileImpl::canWriteImpl() const
{
    KIVO_ASSERT(!_path.empty());
    struct stat st;
    if (::stat(_path.c_str(), &st) != 0)
        handleLastErrorImpl(_path);
    // An entry without any write permission is read-only, also for a
    // privileged user whom access() would let write it.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    if (::access(_path.c_str(), W_OK) == 0)
        return true;
    if (errno == EACCES || errno == EROFS)
        return false;
    handleLastErrorImpl(_path);
}

// Answers false for an empty path or a failed stat() instead of throwing. Directories are excluded
// because their execute bit means permission to search.
bool FileImpl::canExecuteImpl() const
{
    struct stat st;
    if (_path.empty() || ::stat(_path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return ::access(_path.c_str(), X_OK) == 0;
}

// Whatever is neither a directory nor a device counts as a file, so pipes and sockets do too.
bool FileImpl::isFileImpl() const
{
    KIVO_ASSERT(!_path.empty());
    struct stat st;
    if (::stat(_path.c_str(), &st) != 0)
        handleLastErrorImpl(_path);
    return !S_ISDIR(st.st_mode) && !S_ISCHR(st.st_mode) && !S_ISBLK(st.st_mode);
}

bool FileImpl::isDirectoryImpl() const
{
    KIVO_ASSERT(!_path.empty());
    struct stat st;
    if (::stat(_path.c_str(), &st) != 0)
        handleLastErrorImpl(_path);
    return S_ISDIR(st.st_mode);
}

// lstat() looks at the link itself, so a link with a missing target is still recognised.
bool FileImpl::isLinkImpl() const
{
    KIVO_ASSERT(!_path.empty());
    struct stat st;
    if (::lstat(_path.c_str(), &st) != 0)
        handleLastErrorImpl(_path);
    return S_ISLNK(st.st_mode);
}

bool FileImpl::isDeviceImpl() const
{
    struct stat st;
    if (_path.empty() || ::stat(_path.c_str(), &st) != 0)
        return false;
    return S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode);
}

// Goes by the last path component alone, without asking the file system: /home/.cfg is hidden,
// while "." and ".." are not.
bool FileImpl::isHiddenImpl() const
{
    KIVO_ASSERT(!_path.empty());
    std::string::size_type pos = _path.find_last_of('/');
    std::string name = pos == std::string::npos ? _path : _path.substr(pos + 1);
    return !name.empty() && name[0] == '.' && name != "." && name != "..";
}

Timestamp FileImpl::createdImpl() const
{
    KIVO_ASSERT(!_path.empty());
    struct statx stx;
    if (::statx(AT_FDCWD, _path.c_str(), 0, STATX_BTIME | STATX_MTIME, &stx) != 0)
        handleLastErrorImpl(_path);
    // Not every file system records a creation time. stx_mask tells whether it was filled in; if
    // not, the modification time stands in.
    const struct statx_timestamp& t = (stx.stx_mask & STATX_BTIME) ? stx.stx_btime : stx.stx_mtime;
    return Timestamp(Timestamp::TimeVal(t.tv_sec) * Timestamp::resolution() + t.tv_nsec / 1000);
}

Timestamp FileImpl::getLastModifiedImpl() const
{
    KIVO_ASSERT(!_path.empty());
    struct stat st;
    if (::stat(_path.c_str(), &st) != 0)
        handleLastErrorImpl(_path);
    return toTimestamp(st.st_mtim);
}

// Sets the access time and the modification time to the same value.
void FileImpl::setLastModifiedImpl(const Timestamp& ts)
{
    KIVO_ASSERT(!_path.empty());
    Timestamp::TimeVal us = ts.epochMicroseconds();
    struct timespec times[2];
    times[0].tv_sec = time_t(us / Timestamp::resolution());
    times[0].tv_nsec = long(us % Timestamp::resolution()) * 1000;
    // Division truncates toward zero, but tv_nsec must not be negative. For -1,500,000 us the
    // first result is -1 s and -500,000,000 ns, which becomes -2 s and 500,000,000 ns.
    if (times[0].tv_nsec < 0)
    {
        times[0].tv_nsec += 1000000000L;
        times[0].tv_sec -= 1;
    }
    times[1] = times[0];
    if (::utimensat(AT_FDCWD, _path.c_str(), times, 0) != 0)
        handleLastErrorImpl(_path);
}

FileImpl::FileSizeImpl FileImpl::getSizeImpl() const
{
    KIVO_ASSERT(!_path.empty());
    struct stat st;
    if (::stat(_path.c_str(), &st) != 0)
        handleLastErrorImpl(_path);
    return FileSizeImpl(st.st_size);
}

void FileImpl::setSizeImpl(FileSizeImpl size)
{
    KIVO_ASSERT(!_path.empty());
    // A larger value would turn negative as off_t. No system call has failed here, so the error
    // code is passed explicitly.
    if (size > FileSizeImpl(INT64_MAX))
        handleErrorImpl(EFBIG, _path);
    if (::truncate(_path.c_str(), off_t(size)) != 0)
        handleLastErrorImpl(_path);
}

// Clearing removes write permission for everyone, which is what canWriteImpl treats as read-only;
// setting gives it back to the owner alone. Mode 0664 becomes 0444 and then 0644.
void FileImpl::setWriteableImpl(bool flag)
{
    changeMode([flag](mode_t mode) {
        return flag ? mode_t(mode | S_IWUSR) : mode_t(mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
    });
}

void FileImpl::setExecutableImpl(bool flag)
{
    // Mode 0640 becomes 0750: owner and group gain execute permission, while others, who cannot
    // read, do not.
    changeMode([flag](mode_t mode) {
        if (!flag)
            return mode_t(mode & ~(S_IXUSR | S_IXGRP | S_IXOTH));
        // Execute permission for everyone who may read the file.
        mode |= S_IXUSR;
        if (mode & S_IRGRP)
            mode |= S_IXGRP;
        if (mode & S_IROTH)
            mode |= S_IXOTH;
        return mode;
    });
}

template <class Transform>
void FileImpl::changeMode(Transform transform)
{
    KIVO_ASSERT(!_path.empty());
    struct stat st;
    if (::stat(_path.c_str(), &st) != 0)
        handleLastErrorImpl(_path);
    // The mask removes the file type bits and keeps the permissions together with the set-ID and
    // sticky bits.
    if (::chmod(_path.c_str(), transform(mode_t(st.st_mode & 07777))) != 0)
        handleLastErrorImpl(_path);
}

// Inode numbers are unique only within a device, so both are compared. Hard links and links to one
// file count as the same entry. If either path cannot be examined the answer is false, which lets
// a destination that does not exist yet pass.
bool FileImpl::isSameEntryImpl(const std::string& path) const
{
    struct stat a;
    struct stat b;
    if (::stat(_path.c_str(), &a) != 0 || ::stat(path.c_str(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void FileImpl::copyToImpl(const std::string& path) const
{
    KIVO_ASSERT(!_path.empty());
    // Copying a file onto itself would truncate it before reading it.
    if (isSameEntryImpl(path))
        throw FileException("source and destination are the same file", _path);

    // The source is opened and examined before the destination, so an unreadable source does not
    // cost an existing destination its contents.
    PosixDescriptor source(::open(_path.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0)
        handleLastErrorImpl(_path);
    struct stat st;
    if (::fstat(source.get(), &st) != 0)
        handleLastErrorImpl(_path);
    // The process's umask can reduce the mode given here, which is why fchmod() sets the
    // permissions again after the data.
    PosixDescriptor dest(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 0777));
    if (dest.get() < 0)
        handleLastErrorImpl(_path);

    std::vector<char> buffer(64 * 1024);
    for (;;)
    {
        ssize_t n = ::read(source.get(), buffer.data(), buffer.size());
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            handleLastErrorImpl(_path);
        }
        if (n == 0)
            break;
        if (!writeAll(dest.get(), buffer.data(), std::size_t(n)))
            handleLastErrorImpl(_path);
    }
    // The copy keeps the source's permissions and is writable by its owner.
    if (::fchmod(dest.get(), (st.st_mode & 07777) | S_IWUSR) != 0)
        handleLastErrorImpl(path);
    // Closed explicitly to see the result, since a delayed write error may be reported only now.
    if (::close(dest.release()) != 0)
        handleLastErrorImpl(_path);
}

// Copies the link's text unchanged, so a relative target is then resolved from the new location.
void FileImpl::copyLinkToImpl(const std::string& path) const
{
    KIVO_ASSERT(!_path.empty());
    std::vector<char> target(4096);
    for (;;)
    {
        ssize_t n = ::readlink(_path.c_str(), target.data(), target.size());
        if (n < 0)
            handleLastErrorImpl(_path);
        // readlink() cuts off a long target without an error, so a completely filled buffer may be
        // incomplete. It is doubled, from 4096 to 8192 and so on, until there is room to spare.
        if (std::size_t(n) < target.size())
        {
            target.resize(std::size_t(n));
            break;
        }
        target.resize(target.size() * 2);
    }
    std::string linkTarget(target.begin(), target.end());
    if (::symlink(linkTarget.c_str(), path.c_str()) != 0)
    {
        // An existing entry is replaced, as a file copy would replace it.
        if (errno != EEXIST || ::unlink(path.c_str()) != 0 || ::symlink(linkTarget.c_str(), path.c_str()) != 0)
            handleLastErrorImpl(_path);
    }
}

void FileImpl::renameToImpl(const std::string& path)
{
    KIVO_ASSERT(!_path.empty());
    // RENAME_NOREPLACE makes the check and the rename one step; a plain rename() would silently
    // replace an existing file.
    if (::renameat2(AT_FDCWD, _path.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return;
    // These codes can mean that the flag or the call is not supported. EINVAL also stands for
    // moving a directory into itself, which the plain rename() below refuses as well.
    if (errno != EINVAL && errno != ENOSYS)
        handleLastErrorImpl(_path);
    // The file system cannot refuse replacement itself; check first.
    struct stat st;
    // lstat() also finds a link with a missing target, which rename() would replace.
    if (::lstat(path.c_str(), &st) == 0)
        handleErrorImpl(EEXIST, _path);
    if (::rename(_path.c_str(), path.c_str()) != 0)
        handleLastErrorImpl(_path);
}

void FileImpl::removeImpl()
{
    KIVO_ASSERT(!_path.empty());
    struct stat st;
    if (::lstat(_path.c_str(), &st) != 0)
        handleLastErrorImpl(_path);
    // A link to a directory is not a directory to lstat(), so the link is unlinked and its target
    // stays. rmdir() accepts only an empty directory.
    int rc = S_ISDIR(st.st_mode) ? ::rmdir(_path.c_str()) : ::unlink(_path.c_str());
    if (rc != 0)
        handleLastErrorImpl(_path);
}

bool FileImpl::createFileImpl()
{
    KIVO_ASSERT(!_path.empty());
    // O_EXCL makes the existence test and the creation one step, so of several competing callers
    // only one gets true.
    int fd = ::open(_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        if (errno == EEXIST)
            return false;
        handleLastErrorImpl(_path);
    }
    ::close(fd);
    return true;
}

bool FileImpl::createDirectoryImpl()
{
    KIVO_ASSERT(!_path.empty());
    if (::mkdir(_path.c_str(), 0777) == 0)
        return true;
    // Saved because the stat() below may overwrite errno.
    int error = errno;
    struct stat st;
    // An existing directory, or a link to one, gives false; any other entry of that name is an
    // error.
    if (error == EEXIST && ::stat(_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return false;
    handleErrorImpl(error, _path);
}

void FileImpl::handleLastErrorImpl(const std::string& path)
{
    handleErrorImpl(errno, path);
}

// Must throw on every path: callers with a return value end in this call without returning one.
void FileImpl::handleErrorImpl(int error, const std::string& path)
{
    // The one mapping from the platform's error codes onto the file
    // exceptions; the exception's code is the errno value.
    switch (error)
    {
    case ENOENT:
        throw FileNotFoundException(path, error);
    case ENOTDIR:
        throw PathNotFoundException(path, error);
    case EACCES:
    case EPERM:
    case EISDIR:
        throw FileAccessDeniedException(path, error);
    case EROFS:
        throw FileReadOnlyException(path, error);
    case EEXIST:
        throw FileExistsException(path, error);
    case ENAMETOOLONG:
    case ELOOP:
        throw PathSyntaxException(path, error);
    case ENOTEMPTY:
        throw FileException("directory not empty", path, error);
    case ENOSPC:
    case EDQUOT:
        throw WriteFileException("disk is full", path, error);
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:
        throw FileException("sharing violation", path, error);
    case EFBIG:
        throw WriteFileException("file too large", path, error);
    case EIO:
        throw FileException("I/O error", path, error);
    default:
        // Codes without a case of their own keep their errno value. File::moveTo depends on this
        // to recognise EXDEV.
        throw FileException(path, error);
    }
}

} // namespace Kivo
