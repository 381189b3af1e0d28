/*
 * Reads a directory through opendir and readdir. The constructor already fetches the first name,
 * so get() is usable at once.
 */
#include "directoryiterator_posix.h"

#include "kivo/file.h"

namespace Kivo {

DirectoryIteratorImpl::DirectoryIteratorImpl(const std::string& path) : _pDir(nullptr)
{
    _pDir = ::opendir(path.empty() ? "." : path.c_str());
    if (!_pDir)
        File::handleLastError(path);
    next();
}

DirectoryIteratorImpl::~DirectoryIteratorImpl()
{
    if (_pDir)
        ::closedir(_pDir);
}

const std::string& DirectoryIteratorImpl::next()
{
    do
    {
        // Cleared before the read, so that running out of entries leaves the empty name that marks
        // the end.
        _current.clear();
        // A failing read ends the listing; advancing never throws.
        struct dirent* pEntry = _pDir ? ::readdir(_pDir) : nullptr;
        if (pEntry)
            _current = pEntry->d_name;
        else
            break;
    } while (_current == "." || _current == "..");
    return _current;
}

} // namespace Kivo
