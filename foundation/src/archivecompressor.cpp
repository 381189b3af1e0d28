#include "kivo/archivecompressor.h"

#include "kivo/deflatingstream.h"
#include "kivo/exception.h"
#include "kivo/file.h"
#include "kivo/filestream.h"
#include "kivo/streamcopier.h"
#include "privatefile_posix.h"

namespace Kivo
{

namespace
{

const std::string GZ_SUFFIX(".gz");

// Writes the gzip form of one file; the output file is removed again
// unless the whole compressed stream reached it.
void writeCompressed(const std::string& path, const std::string& gzPath)
{
    FileInputStream istr(path, std::ios::in | std::ios::binary);
    if (!istr.good())
        throw OpenFileException(path);
    // An existing target is stale (a compression cut short) or planted: it
    // is replaced by a file made anew, as private as the log itself.
    PosixFiles::PrivateFileOutputStream ostr(gzPath);
    bool complete = false;
    try
    {
        DeflatingOutputStream deflater(ostr, DeflatingStreamBuf::STREAM_GZIP, -1);
        StreamCopier::copyStream(istr, deflater, 8192);
        deflater.close();
        complete = deflater.good() && !istr.bad();
        ostr.close();
        complete = complete && ostr.good();
    }
    catch (...)
    {
        ostr.close();
        File(gzPath).remove();
        throw;
    }
    if (!complete)
    {
        File(gzPath).remove();
        throw WriteFileException(gzPath);
    }
}

} // namespace

ArchiveCompressor::ArchiveCompressor() : compress(this, &ArchiveCompressor::compressImpl) {}

ArchiveCompressor::~ArchiveCompressor()
{
    stop();
}

Void ArchiveCompressor::compressImpl(const std::string& path)
{
    FastMutex::ScopedLock lock(_mutex);
    writeCompressed(path, path + GZ_SUFFIX);
    File(path).remove();
    return Void();
}

} // namespace Kivo
