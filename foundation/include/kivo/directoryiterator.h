#ifndef KIVO_DIRECTORYITERATOR_H
#define KIVO_DIRECTORYITERATOR_H

#include "kivo/file.h"
#include "kivo/path.h"

#include <string>

namespace Kivo {

class DirectoryIteratorImpl;

// An input iterator over the entries of one directory, never reporting "."
// and "..". Copies share one search: advancing any copy advances it for all,
// but only the advanced copy updates its own path and file. Two iterators
// compare by the current entry's name, so an exhausted iterator equals the
// default-constructed end iterator.
class DirectoryIterator
{
public:
    DirectoryIterator();
    DirectoryIterator(const std::string& path);
    DirectoryIterator(const File& file);
    DirectoryIterator(const Path& path);
    DirectoryIterator(const DirectoryIterator& iterator);
    ~DirectoryIterator();

    DirectoryIterator& operator=(const DirectoryIterator& it);
    DirectoryIterator& operator=(const File& file);
    DirectoryIterator& operator=(const Path& path);
    DirectoryIterator& operator=(const std::string& path);

    DirectoryIterator& operator++();
    // Advances, then returns a copy of the advanced iterator.
    DirectoryIterator operator++(int);

    // The current entry's name; empty at the end.
    const std::string& name() const { return _path.getFileName(); }
    const Path& path() const { return _path; }

    const File& operator*() const { return _file; }
    File& operator*() { return _file; }
    const File* operator->() const { return &_file; }
    File* operator->() { return &_file; }

    bool operator==(const DirectoryIterator& iterator) const { return name() == iterator.name(); }
    bool operator!=(const DirectoryIterator& iterator) const { return name() != iterator.name(); }

private:
    void start(const std::string& path);
    void release();

    Path _path;
    File _file;
    DirectoryIteratorImpl* _pImpl;
};

} // namespace Kivo

#endif
