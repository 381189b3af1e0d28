/*
 * Walks the entries of a directory, holding the current entry both as a path and as a file object.
 * start() opens a listing and takes its first entry; an increment asks the listing for the next
 * name and rebuilds both objects from it. Copies share one reference-counted listing, so advancing
 * one copy uses up entries that the others will not see, while their own path and file stay as
 * they were.
 */
#include "kivo/directoryiterator.h"

#include "directoryiterator_posix.h"

namespace Kivo {

DirectoryIterator::DirectoryIterator() : _pImpl(nullptr) {}

DirectoryIterator::DirectoryIterator(const std::string& path) : _pImpl(nullptr)
{
    start(path);
}

DirectoryIterator::DirectoryIterator(const File& file) : _pImpl(nullptr)
{
    start(file.path());
}

DirectoryIterator::DirectoryIterator(const Path& path) : _pImpl(nullptr)
{
    start(path.toString());
}

DirectoryIterator::DirectoryIterator(const DirectoryIterator& iterator)
    : _path(iterator._path), _file(iterator._file), _pImpl(iterator._pImpl)
{
    if (_pImpl)
        _pImpl->duplicate();
}

DirectoryIterator::~DirectoryIterator()
{
    release();
}

void DirectoryIterator::release()
{
    if (_pImpl)
    {
        _pImpl->release();
        _pImpl = nullptr;
    }
}

void DirectoryIterator::start(const std::string& path)
{
    Path directory;
    directory.parseDirectory(path);
    // Opened before the old listing is released: if the constructor throws, this iterator keeps
    // its previous listing and position.
    DirectoryIteratorImpl* pImpl = new DirectoryIteratorImpl(directory.toString());
    release();
    _pImpl = pImpl;
    _path = directory;
    _path.setFileName(_pImpl->get());
    _file = _path;
}

DirectoryIterator& DirectoryIterator::operator=(const DirectoryIterator& it)
{
    if (&it != this)
    {
        // The new reference is taken before the old one is dropped, so a listing shared by both
        // sides never loses its last reference in between.
        if (it._pImpl)
            it._pImpl->duplicate();
        release();
        _pImpl = it._pImpl;
        _path = it._path;
        _file = it._file;
    }
    return *this;
}

DirectoryIterator& DirectoryIterator::operator=(const File& file)
{
    start(file.path());
    return *this;
}

DirectoryIterator& DirectoryIterator::operator=(const Path& path)
{
    start(path.toString());
    return *this;
}

DirectoryIterator& DirectoryIterator::operator=(const std::string& path)
{
    start(path);
    return *this;
}

DirectoryIterator& DirectoryIterator::operator++()
{
    if (_pImpl)
    {
        _path.setFileName(_pImpl->next());
        _file = _path;
    }
    return *this;
}

DirectoryIterator DirectoryIterator::operator++(int)
{
    ++*this;
    return *this;
}

} // namespace Kivo
