#ifndef CONTENTHOSTDEMO_MEDIAFILE_H
#define CONTENTHOSTDEMO_MEDIAFILE_H

// A file or folder under the media folder, opened once by its path relative
// to the folder's own descriptor and then checked by the descriptor it gave
// (its kind, and that it lies under the folder), so that what is listed or
// served is what was checked, whatever a name leads to meanwhile: a link
// swapped in after the check changes nothing. Symbolic links are followed
// only while the kernel resolves them beneath the folder (openat2 with
// RESOLVE_BENEATH: a relative link that stays inside); where the kernel
// lacks that, no link is followed at all.

#include "mediatables.h"

#include "kivo/descriptor_posix.h"

#include <string>
#include <sys/stat.h>

namespace RUdOV
{
namespace ContentDevice
{

// The media folder opened once for the files looked at beneath it: its
// descriptor, and where it lies, which each file's descriptor is checked
// against.
class MediaRoot
{
public:
    // folder: the media folder as configured (links in it are the
    // administrator's and are followed).
    explicit MediaRoot(const std::string& folder);
    MediaRoot(const MediaRoot&) = delete;
    MediaRoot& operator=(const MediaRoot&) = delete;

    // O_PATH; -1 when the folder cannot be opened.
    int descriptor() const { return _fd.get(); }
    // Its path as the kernel names it, with "/" at the end; empty where
    // the system cannot name an open file's place (no /proc).
    const std::string& realPath() const { return _realPath; }

private:
    Kivo::PosixDescriptor _fd;
    std::string _realPath;
};

class MediaFile
{
public:
    enum class Access
    {
        // Opened for reading, to be served.
        READ,
        // Only looked at (O_PATH): nothing is read, no device is opened.
        LOOK,
    };

    // folder: the media folder as configured (links in it are the
    // administrator's and are followed); relative: a path below it, with
    // "/" between names. A path with "." or ".." among its names, or that
    // leads nowhere or out of the folder, gives kind NONE.
    MediaFile(const std::string& folder, const std::string& relative, Access access);
    // The same beneath a media folder opened already.
    MediaFile(const MediaRoot& folder, const std::string& relative, Access access);
    MediaFile(const MediaFile&) = delete;
    MediaFile& operator=(const MediaFile&) = delete;

    // FILE for a regular file, FOLDER for a directory, NONE otherwise.
    MediaEntryKind kind() const { return _kind; }
    // The open descriptor, -1 for NONE.
    int descriptor() const { return _fd.get(); }
    // The file's status as fstat gave it for the descriptor.
    const struct stat& status() const { return _status; }
    // Gives the descriptor up to the caller.
    int release() { return _fd.release(); }

private:
    Kivo::PosixDescriptor _fd;
    struct stat _status;
    MediaEntryKind _kind;
};

} // namespace ContentDevice
} // namespace RUdOV

#endif
