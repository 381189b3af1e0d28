#ifndef KIVO_PIPE_H
#define KIVO_PIPE_H

#include "kivo/autoptr.h"
#include "kivo/pipe_posix.h"

namespace Kivo {

// An anonymous one-way pipe. Copies share the same pair of descriptors,
// which are closed when the last copy goes. Used to connect the standard
// streams of a launched process with the launcher: the launcher closes the
// end it hands to the child, so reading returns 0 once the child has exited.
class Pipe
{
public:
    using Handle = PipeImpl::Handle;

    enum CloseMode
    {
        CLOSE_READ_END = 1,
        CLOSE_WRITE_END = 2,
        CLOSE_BOTH_ENDS = 3
    };

    Pipe();
    Pipe(const Pipe& pipe);
    ~Pipe();
    Pipe& operator=(const Pipe& pipe);

    // Up to length bytes; blocks until data arrives, 0 at end of data.
    int readData(void* buffer, int length) { return _pImpl->readData(buffer, length); }
    // Writes all length bytes and returns length.
    int writeData(const void* buffer, int length) { return _pImpl->writeData(buffer, length); }

    Handle readHandle() const { return _pImpl->readHandle(); }
    Handle writeHandle() const { return _pImpl->writeHandle(); }

    // Closing an end that is already closed does nothing.
    void close(CloseMode mode = CLOSE_BOTH_ENDS);

private:
    AutoPtr<PipeImpl> _pImpl;
};

} // namespace Kivo

#endif
