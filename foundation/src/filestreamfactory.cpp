/*
 * Opens local files for binary reading, given a relative URI, a file URI or a path. The URI
 * overload builds a path and hands it to the path overload, which throws one exception for a
 * missing file and another for one that cannot be opened.
 */
#include "kivo/filestreamfactory.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/file.h"
#include "kivo/filestream.h"
#include "kivo/path.h"
#include "kivo/uri.h"

#include <memory>

namespace Kivo
{

FileStreamFactory::FileStreamFactory() = default;

FileStreamFactory::~FileStreamFactory() = default;

std::istream* FileStreamFactory::open(const URI& uri)
{
    KIVO_ASSERT(uri.isRelative() || uri.getScheme() == "file");

    std::string uriPath = uri.getPath();
    if (uriPath.compare(0, 2, "./") == 0)
        uriPath.erase(0, 2);
    Path path(uriPath, Path::PATH_UNIX);
    path.setNode(uri.getHost());
    return open(path);
}

std::istream* FileStreamFactory::open(const Path& path)
{
    std::string nativePath = path.toString();
    if (!File(path).exists())
        throw FileNotFoundException(nativePath);

    // The smart pointer frees the stream if the check below throws; release() then passes
    // ownership to the caller.
    std::unique_ptr<FileInputStream> pStream(new FileInputStream(nativePath, std::ios::binary));
    if (!pStream->good())
        throw OpenFileException(nativePath);
    return pStream.release();
}

} // namespace Kivo
