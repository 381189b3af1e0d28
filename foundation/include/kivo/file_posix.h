#ifndef KIVO_FILE_POSIX_H
#define KIVO_FILE_POSIX_H

#include "kivo/timestamp.h"

#include <string>

namespace Kivo {

// The platform half of File on Linux: holds the path and performs each
// file-system call; failures go through one errno mapping onto the file
// exceptions.
class FileImpl
{
protected:
    using FileSizeImpl = UInt64;

    FileImpl();
    explicit FileImpl(const std::string& path);
    virtual ~FileImpl();

    void swapImpl(FileImpl& file);
    void setPathImpl(const std::string& path);
    const std::string& getPathImpl() const { return _path; }

    bool existsImpl() const;
    bool canReadImpl() const;
    bool canWriteImpl() const;
    bool canExecuteImpl() const;
    bool isFileImpl() const;
    bool isDirectoryImpl() const;
    bool isLinkImpl() const;
    bool isDeviceImpl() const;
    bool isHiddenImpl() const;
    Timestamp createdImpl() const;
    Timestamp getLastModifiedImpl() const;
    void setLastModifiedImpl(const Timestamp& ts);
    FileSizeImpl getSizeImpl() const;
    void setSizeImpl(FileSizeImpl size);
    void setWriteableImpl(bool flag);
    void setExecutableImpl(bool flag);
    void copyToImpl(const std::string& path) const;
    void copyLinkToImpl(const std::string& path) const;
    void renameToImpl(const std::string& path);
    void removeImpl();
    bool createFileImpl();
    bool createDirectoryImpl();
    // Whether this entry and the one at path are the same file-system object.
    bool isSameEntryImpl(const std::string& path) const;

    [[noreturn]] static void handleLastErrorImpl(const std::string& path);
    [[noreturn]] static void handleErrorImpl(int error, const std::string& path);

private:
    static std::string normalize(const std::string& path);
    // Replaces the permission bits with transform(current bits).
    template <class Transform>
    void changeMode(Transform transform);

    std::string _path;
};

} // namespace Kivo

#endif
