#ifndef KIVO_DIRECTORYITERATOR_POSIX_H
#define KIVO_DIRECTORYITERATOR_POSIX_H

#include "kivo/refcountedobject.h"

#include <dirent.h>

#include <string>

namespace Kivo {

// One open directory listing, shared by the copies of a DirectoryIterator.
class DirectoryIteratorImpl : public RefCountedObject
{
public:
    // Opens the directory; throws the mapped file exception on failure.
    explicit DirectoryIteratorImpl(const std::string& path);

    const std::string& get() const { return _current; }
    // Advances to the next entry other than "." and ".."; empty at the end.
    const std::string& next();

protected:
    ~DirectoryIteratorImpl() override;

private:
    DIR* _pDir;
    std::string _current;
};

} // namespace Kivo

#endif
