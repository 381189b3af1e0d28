/*
 * Copies of a handle share one implementation object, so an exit code collected through one copy
 * is stored for the others too, and a repeated wait returns it at once.
 */
#include "kivo/processhandle.h"

#include "kivo/bugcheck.h"

namespace Kivo {

ProcessHandle::ProcessHandle(ProcessHandleImpl* pImpl) : _pImpl(pImpl)
{
    KIVO_ASSERT_NOT_NULL(_pImpl);
}

ProcessHandle::ProcessHandle(const ProcessHandle& handle) = default;

ProcessHandle::~ProcessHandle() = default;

ProcessHandle& ProcessHandle::operator=(const ProcessHandle& handle)
{
    _pImpl = handle._pImpl;
    return *this;
}

ProcessHandle::PID ProcessHandle::id() const
{
    return _pImpl->id();
}

int ProcessHandle::wait() const
{
    return const_cast<ProcessHandleImpl*>(_pImpl.get())->wait();
}

} // namespace Kivo
