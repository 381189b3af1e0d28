#ifndef KIVO_PIPE_POSIX_H
#define KIVO_PIPE_POSIX_H

#include "kivo/refcountedobject.h"

namespace Kivo {

// The platform part of Pipe: the two descriptors of one anonymous pipe,
// both close-on-exec, so that a launched program sees only the ends the
// launcher hands it as standard streams.
class PipeImpl : public RefCountedObject
{
public:
    using Handle = int;
    static const Handle INVALID_HANDLE_VALUE = -1;

    // Throws CreateFileException("anonymous pipe") when the system refuses.
    PipeImpl();

    // Blocks until data arrives; 0 once every write end is closed.
    int readData(void* buffer, int length);
    // Writes the whole buffer; a pipe without readers fails with
    // WriteFileException and never raises SIGPIPE.
    int writeData(const void* buffer, int length);

    Handle readHandle() const { return _readHandle; }
    Handle writeHandle() const { return _writeHandle; }

    void closeReadEnd();
    void closeWriteEnd();

protected:
    ~PipeImpl() override;

private:
    Handle _readHandle;
    Handle _writeHandle;
};

} // namespace Kivo

#endif
