#ifndef KIVO_PROCESSHANDLE_H
#define KIVO_PROCESSHANDLE_H

#include "kivo/autoptr.h"
#include "kivo/process_posix.h"

namespace Kivo {

// The value a launch returns: names one started process. Copies share it;
// the process's system resources go with the last copy.
class ProcessHandle
{
public:
    using PID = ProcessHandleImpl::PID;

    // Takes over the caller's reference; a null pointer fails the null check.
    explicit ProcessHandle(ProcessHandleImpl* pImpl);
    ProcessHandle(const ProcessHandle& handle);
    ~ProcessHandle();
    ProcessHandle& operator=(const ProcessHandle& handle);

    PID id() const;
    // Waits for the process to end and returns its exit code.
    int wait() const;

private:
    friend class Process;

    AutoPtr<ProcessHandleImpl> _pImpl;
};

} // namespace Kivo

#endif
