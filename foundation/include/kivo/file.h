#ifndef KIVO_FILE_H
#define KIVO_FILE_H

#include "kivo/file_posix.h"
#include "kivo/timestamp.h"

#include <string>
#include <vector>

namespace Kivo {

class Path;

// Names one entry of the file system by its path and offers the queries and
// operations on it. A File holds only its path; every query asks the
// platform again. Failures are exceptions of the file family.
class File : private FileImpl
{
public:
    using FileSize = FileSizeImpl;

    File();
    // A single trailing '/' is removed (except from "/").
    File(const std::string& path);
    File(const char* path);
    File(const Path& path);
    File(const File& file);
    ~File() override;

    File& operator=(const File& file);
    File& operator=(const std::string& path);
    File& operator=(const char* path);
    File& operator=(const Path& path);
    void swap(File& file);

    const std::string& path() const { return getPathImpl(); }

    // False when the entry or a directory of its path is missing.
    bool exists() const;
    bool canRead() const;
    // False for an entry without any write permission.
    bool canWrite() const;
    // A non-directory the caller may execute; false for a missing entry.
    bool canExecute() const;
    // Neither a directory nor a device.
    bool isFile() const;
    bool isLink() const;
    bool isDirectory() const;
    // A character or block device; false for a missing entry.
    bool isDevice() const;
    // The name starts with a dot.
    bool isHidden() const;

    // The creation (birth) time where the file system records it, else the
    // last modification time.
    Timestamp created() const;
    Timestamp getLastModified() const;
    // Sets the last modification and the last access time.
    File& setLastModified(const Timestamp& ts);
    FileSize getSize() const;
    File& setSize(FileSize size);
    File& setWriteable(bool flag = true);
    File& setReadOnly(bool flag = true);
    File& setExecutable(bool flag = true);

    // Copies the entry (a directory with its contents) to path; when path is
    // an existing directory or ends with a separator, the copy lands inside
    // it under this entry's name. Symbolic links inside a copied tree are
    // copied as links.
    void copyTo(const std::string& path) const;
    // Moves the entry like copyTo; the File then names the moved entry.
    void moveTo(const std::string& path);
    // Renames the entry; fails when path already exists.
    void renameTo(const std::string& path);
    // Removes the entry; recursive removal never follows a symbolic link.
    void remove(bool recursive = false);

    // True when created, false when it already existed.
    bool createFile();
    // True when created, false when the directory already existed.
    bool createDirectory();
    // Creates the directory and all missing parents; throws
    // FileExistsException when the path names something else.
    void createDirectories();

    void list(std::vector<std::string>& files) const;
    void list(std::vector<File>& files) const;

    bool operator==(const File& file) const { return path() == file.path(); }
    bool operator!=(const File& file) const { return path() != file.path(); }
    bool operator<(const File& file) const { return path() < file.path(); }

    // Throws the file exception that matches errno, with path in its message.
    [[noreturn]] static void handleLastError(const std::string& path);

private:
    void copyDirectory(const std::string& path) const;
    std::string copyTarget(const std::string& path) const;
};

inline void swap(File& f1, File& f2)
{
    f1.swap(f2);
}

} // namespace Kivo

#endif
