#ifndef KIVO_FILESTREAMFACTORY_H
#define KIVO_FILESTREAMFACTORY_H

#include "kivo/uristreamfactory.h"

namespace Kivo
{

class Path;

// Opens local files, for "file" URIs and relative URIs, as binary
// FileInputStreams.
class FileStreamFactory : public URIStreamFactory
{
public:
    FileStreamFactory();
    ~FileStreamFactory() override;

    // The URI must be relative or have the scheme "file" (asserted). A
    // leading "./" of the path is dropped; a host names the node of a UNC
    // path.
    std::istream* open(const URI& uri) override;
    // Throws FileNotFoundException with the native path when the file does
    // not exist, OpenFileException when it cannot be read.
    std::istream* open(const Path& path);
};

} // namespace Kivo

#endif
