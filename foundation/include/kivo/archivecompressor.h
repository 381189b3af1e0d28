#ifndef KIVO_ARCHIVECOMPRESSOR_H
#define KIVO_ARCHIVECOMPRESSOR_H

#include "kivo/activedispatcher.h"
#include "kivo/activemethod.h"
#include "kivo/mutex.h"
#include "kivo/void.h"

#include <string>

namespace Kivo
{

// Compresses archived log files to gzip on a thread of its own, one after
// the other in the order asked. The compressed file gets the name of the
// plain one followed by ".gz"; the plain file is deleted once the
// compressed one is complete.
class ArchiveCompressor : public ActiveDispatcher
{
public:
    ArchiveCompressor();
    // Drops the compressions not yet started and finishes the current one.
    ~ArchiveCompressor() override;

    // Queues the compression of the file at the path and returns at once.
    ActiveMethod<Void, std::string, ArchiveCompressor, ActiveStarter<ActiveDispatcher>> compress;

    // Held while a file is compressed. Whoever renames archives holds it
    // too, so a file is never moved away under a running compression, which
    // would then delete whatever took over the name.
    FastMutex& mutex() { return _mutex; }

protected:
    Void compressImpl(const std::string& path);

private:
    FastMutex _mutex;
};

} // namespace Kivo

#endif
