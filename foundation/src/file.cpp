/*
 * Gives portable file operations over a stored path: most members forward to an Impl function of
 * the base class, which does the system call. Copying, moving, recursive removal and directory
 * creation are composed here from those primitives and from each other. copyTo works out the final
 * target, then copies one file or hands over to copyDirectory, which calls copyTo again for its
 * entries. moveTo tries a rename first and falls back on copyTo followed by remove. The object's
 * own path changes only after a move or rename has succeeded.
 */
#include "kivo/file.h"

#include "kivo/bugcheck.h"
#include "kivo/directoryiterator.h"
#include "kivo/exception.h"
#include "kivo/path.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace Kivo {

namespace {

// The absolute path with symbolic links resolved, for entries that need not
// exist yet: the longest existing prefix is resolved and the rest appended.
std::string canonical(const std::string& path)
{
    // Components that do not resolve are moved to rest from the last one backwards. With only /a
    // existing, /a/b/c leaves c, then b in rest, and reading rest in reverse gives /a/b/c again.
    Path p(Path(path).absolute());
    std::vector<std::string> rest;
    if (!p.getFileName().empty())
    {
        rest.push_back(p.getFileName());
        p.setFileName("");
    }
    for (;;)
    {
        char resolved[PATH_MAX];
        if (::realpath(p.toString().c_str(), resolved))
        {
            std::string result(resolved);
            for (auto it = rest.rbegin(); it != rest.rend(); ++it)
            {
                // A resolved root already ends in a slash; other resolved paths do not.
                if (result.back() != '/')
                    result += '/';
                result += *it;
            }
            return result;
        }
        // No directory is left to strip, so the path goes back as it was given.
        if (p.depth() == 0)
            return path;
        rest.push_back(p.directory(p.depth() - 1));
        p.popDirectory();
    }
}

// Checks the pointer before a std::string is built from it, which a constructor's initializer list
// could not do by itself.
std::string checkedPath(const char* path)
{
    KIVO_ASSERT_NOT_NULL(path);
    return path;
}

// Equal paths count as inside. The slash added to outer keeps /a/bc from passing as part of /a/b.
// Outer must not be empty.
bool isInside(const std::string& inner, const std::string& outer)
{
    if (inner == outer)
        return true;
    std::string prefix = outer.back() == '/' ? outer : outer + "/";
    return inner.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

File::File() = default;

File::File(const std::string& path) : FileImpl(path) {}

File::File(const char* path) : FileImpl(checkedPath(path)) {}

File::File(const Path& path) : FileImpl(path.toString()) {}

File::File(const File& file) : FileImpl(file.getPathImpl()) {}

File::~File() = default;

File& File::operator=(const File& file)
{
    setPathImpl(file.getPathImpl());
    return *this;
}

File& File::operator=(const std::string& path)
{
    setPathImpl(path);
    return *this;
}

File& File::operator=(const char* path)
{
    KIVO_ASSERT_NOT_NULL(path);
    setPathImpl(path);
    return *this;
}

File& File::operator=(const Path& path)
{
    setPathImpl(path.toString());
    return *this;
}

void File::swap(File& file)
{
    swapImpl(file);
}

bool File::exists() const
{
    return existsImpl();
}

bool File::canRead() const
{
    return canReadImpl();
}

bool File::canWrite() const
{
    return canWriteImpl();
}

bool File::canExecute() const
{
    return canExecuteImpl();
}

bool File::isFile() const
{
    return isFileImpl();
}

bool File::isLink() const
{
    return isLinkImpl();
}

bool File::isDirectory() const
{
    return isDirectoryImpl();
}

bool File::isDevice() const
{
    return isDeviceImpl();
}

bool File::isHidden() const
{
    return isHiddenImpl();
}

Timestamp File::created() const
{
    return createdImpl();
}

Timestamp File::getLastModified() const
{
    return getLastModifiedImpl();
}

File& File::setLastModified(const Timestamp& ts)
{
    setLastModifiedImpl(ts);
    return *this;
}

File::FileSize File::getSize() const
{
    return getSizeImpl();
}

File& File::setSize(FileSize size)
{
    setSizeImpl(size);
    return *this;
}

File& File::setWriteable(bool flag)
{
    setWriteableImpl(flag);
    return *this;
}

File& File::setReadOnly(bool flag)
{
    setWriteableImpl(!flag);
    return *this;
}

File& File::setExecutable(bool flag)
{
    setExecutableImpl(flag);
    return *this;
}

// A path in directory form, or one naming an existing directory, receives the source under its own
// file name: copying /a/x.txt to an existing /b gives /b/x.txt. exists() is asked first because
// isDirectory() throws for a missing entry.
std::string File::copyTarget(const std::string& path) const
{
    Path source(getPathImpl());
    Path dest(path);
    File destFile(path);
    if (dest.isDirectory() || (destFile.exists() && destFile.isDirectory()))
    {
        dest.makeDirectory();
        dest.setFileName(source.getFileName());
    }
    return dest.toString();
}

void File::copyTo(const std::string& path) const
{
    std::string target = copyTarget(path);
    if (isDirectory())
        copyDirectory(target);
    else
        copyToImpl(target);
}

// Both paths are compared in resolved form, so a destination reached through a symbolic link is
// recognised too. An existing target directory is kept and merged into.
void File::copyDirectory(const std::string& path) const
{
    // A copy into its own subtree would never end.
    if (isInside(canonical(path), canonical(getPathImpl())))
        throw FileException("cannot copy a directory into itself", getPathImpl());

    File target(path);
    // The directory must exist before the loop: copyTo(path) appends an entry's name only when
    // path is a directory.
    target.createDirectories();
    DirectoryIterator end;
    for (DirectoryIterator it(*this); it != end; ++it)
    {
        // Links inside the tree are copied as links, never followed.
        if (it->isLink())
            it->copyLinkToImpl(Path(Path().parseDirectory(path), it.name()).toString());
        else
            it->copyTo(path);
    }
}

void File::moveTo(const std::string& path)
{
    std::string target = copyTarget(path);
    // Must come before the rename, whose EEXIST would otherwise lead to the copy-and-remove
    // fallback on a single entry.
    if (isSameEntryImpl(target))
        throw FileException("source and destination are the same file", getPathImpl());
    try
    {
        renameToImpl(target);
    }
    catch (const FileException& exc)
    {
        // Across file systems, or onto an existing entry that a copy
        // replaces: copy, then remove the original.
        if (exc.code() != EXDEV && exc.code() != EEXIST)
            throw;
        // A failed copy throws before the removal, so the original stays.
        copyTo(target);
        remove(true);
    }
    setPathImpl(target);
}

// Takes the path literally: no file name is appended for a directory, an existing entry is not
// replaced, and there is no copy across file systems.
void File::renameTo(const std::string& path)
{
    renameToImpl(path);
    setPathImpl(path);
}

void File::remove(bool recursive)
{
    // isDirectory() follows links, so without the isLink() test the contents of a linked directory
    // would be deleted instead of the link.
    if (recursive && !isLink() && isDirectory())
    {
        // The entries are collected first, so that no iterator is walking the directory while it
        // is being emptied.
        std::vector<File> files;
        list(files);
        for (auto& file : files)
            file.remove(true);
    }
    removeImpl();
}

bool File::createFile()
{
    return createFileImpl();
}

bool File::createDirectory()
{
    return createDirectoryImpl();
}

// Recurses to the parent until an existing directory or the top level is met, then creates on the
// way back. With only /a present, /a/b/c makes /a/b first and then /a/b/c.
void File::createDirectories()
{
    if (exists())
    {
        if (!isDirectory())
            throw FileExistsException(getPathImpl());
        return;
    }
    Path p(getPathImpl());
    p.makeDirectory();
    if (p.depth() > 1)
    {
        p.makeParent();
        File(p).createDirectories();
    }
    // The result is ignored: false means the directory appeared in the meantime, which serves as
    // well.
    createDirectoryImpl();
}

void File::list(std::vector<std::string>& files) const
{
    files.clear();
    DirectoryIterator end;
    for (DirectoryIterator it(*this); it != end; ++it)
        files.push_back(it.name());
}

void File::list(std::vector<File>& files) const
{
    files.clear();
    DirectoryIterator end;
    for (DirectoryIterator it(*this); it != end; ++it)
        files.push_back(*it);
}

// Reads errno, so call it directly after the failed system call.
void File::handleLastError(const std::string& path)
{
    handleLastErrorImpl(path);
}

} // namespace Kivo
