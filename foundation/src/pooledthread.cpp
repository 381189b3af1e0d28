#include "pooledthread.h"

#include "kivo/bugcheck.h"
#include "kivo/monotonicclock.h"
#include "kivo/reportederrors.h"
#include "kivo/threadlocal.h"

namespace Kivo
{

namespace
{

// How long release() waits for the worker's thread to end.
const long RELEASE_TIMEOUT_MS = 10000;

} // namespace

PooledThread::PooledThread(const std::string& name, int stackSize)
    : _idle(true), _idleSince(MonotonicClock::now()), _pTarget(nullptr), _name(name), _thread(name),
      _targetReady(true), _targetCompleted(false), _started(true), _ended(false)
{
    KIVO_ASSERT(stackSize >= 0);
    _thread.setStackSize(stackSize);
}

PooledThread::~PooledThread() = default;

void PooledThread::start()
{
    {
        FastMutex::ScopedLock lock(_mutex);
        _pSelf = shared_from_this();
    }
    try
    {
        _thread.start(*this);
    }
    catch (...)
    {
        FastMutex::ScopedLock lock(_mutex);
        _pSelf.reset();
        throw;
    }
    _started.wait();
}

void PooledThread::start(Thread::Priority priority, Runnable& target, const std::string& name)
{
    FastMutex::ScopedLock lock(_mutex);
    KIVO_ASSERT(_pTarget == 0);
    if (!name.empty())
        _thread.setName(name + " (" + _name + ")");
    try
    {
        _thread.setPriority(priority);
    }
    catch (...)
    {
        _thread.setName(_name);
        becomeIdle();
        throw;
    }
    _pTarget = &target;
    _targetReady.set();
}

int PooledThread::idleTime()
{
    FastMutex::ScopedLock lock(_mutex);
    return int((MonotonicClock::now() - _idleSince) / 1000000);
}

void PooledThread::activate()
{
    FastMutex::ScopedLock lock(_mutex);
    KIVO_ASSERT(_idle);
    _idle = false;
    _targetCompleted.reset();
}

void PooledThread::join()
{
    bool busy;
    {
        FastMutex::ScopedLock lock(_mutex);
        busy = _pTarget != nullptr;
    }
    if (busy)
        _targetCompleted.wait();
}

void PooledThread::release()
{
    {
        FastMutex::ScopedLock lock(_mutex);
        _pTarget = nullptr;
    }
    // A null target with the signal tells the loop to end; a busy worker
    // sees it once its task returns.
    _targetReady.set();
    if (!_thread.tryJoin(RELEASE_TIMEOUT_MS))
    {
        // The loop still holds the worker and lets it go once the task
        // returns.
        FastMutex::ScopedLock lock(_mutex);
        if (!_ended)
            return;
    }
    _thread.join();
}

void PooledThread::run()
{
    _started.set();
    for (;;)
    {
        _targetReady.wait();
        Runnable* pTarget;
        {
            FastMutex::ScopedLock lock(_mutex);
            pTarget = _pTarget;
        }
        if (!pTarget)
            break;
        callReportingErrors([pTarget] { pTarget->run(); });
        // The thread is made fit for the next task before the worker counts
        // as idle: a requester may hand over the next task (with its own
        // name and priority) as soon as it is.
        callReportingErrors(
            [this]
            {
                ThreadLocalStorage::clear();
                if (_thread.getName() != _name)
                    _thread.setName(_name);
                _thread.setPriority(Thread::PRIO_NORMAL);
            });
        FastMutex::ScopedLock lock(_mutex);
        _pTarget = nullptr;
        becomeIdle();
    }
    std::shared_ptr<PooledThread> pSelf;
    {
        FastMutex::ScopedLock lock(_mutex);
        _ended = true;
        pSelf = std::move(_pSelf);
    }
    // When release() gave up waiting, this is the last hold on the worker:
    // it goes here, and deleting the Thread from its own thread detaches it.
    // The thread ends right after; nothing here touches the worker any more.
}

// Called with the mutex held.
void PooledThread::becomeIdle()
{
    _idleSince = MonotonicClock::now();
    _idle = true;
    _targetCompleted.set();
}

} // namespace Kivo
