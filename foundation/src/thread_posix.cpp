#include "kivo/thread_posix.h"

#include "kivo/event.h"
#include "kivo/exception.h"
#include "kivo/refcountedobject.h"
#include "kivo/reportederrors.h"

#include <errno.h>
#include <limits.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

namespace Kivo
{

namespace
{

// Linux keeps thread names of at most 15 bytes plus the terminator.
const std::string::size_type OS_NAME_MAX = 15;

// The Thread a thread runs for; null in threads the library did not start.
thread_local ThreadImpl* t_pCurrent = nullptr;

std::string osName(const std::string& name)
{
    if (name.size() <= OS_NAME_MAX)
        return name;
    // Cut before a UTF-8 continuation byte, never inside a character.
    std::string::size_type n = OS_NAME_MAX;
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
        --n;
    return name.substr(0, n);
}

// Maps PRIO_LOWEST_IMPL..PRIO_HIGHEST_IMPL evenly onto the priority range of
// the thread's scheduling policy, normal in the middle. Under the default
// time-sharing policy the range is a single value.
bool applyPriority(pthread_t thread, int prio)
{
    int policy = 0;
    struct sched_param param;
    if (pthread_getschedparam(thread, &policy, &param) != 0)
        return false;
    int lowest = sched_get_priority_min(policy);
    int highest = sched_get_priority_max(policy);
    if (lowest == -1 || highest == -1)
        return false;
    param.sched_priority = lowest + ((highest - lowest) * (prio - ThreadImpl::PRIO_LOWEST_IMPL) + 2) / 4;
    return pthread_setschedparam(thread, policy, &param) == 0;
}

// Stack sizes below the platform minimum are raised to it, and every size is
// rounded up to whole pages, as the platform requires.
size_t stackSizeFor(int requested)
{
    size_t size = static_cast<size_t>(requested);
    if (size < static_cast<size_t>(PTHREAD_STACK_MIN))
        size = PTHREAD_STACK_MIN;
    long page = ::sysconf(_SC_PAGESIZE);
    if (page > 0)
        size = (size + page - 1) / page * page;
    return size;
}

} // namespace

// What a started thread shares with its Thread object. The routine holds a
// reference of its own and touches nothing else once its target returns, so
// a Thread destroyed while its thread still runs leaves nothing dangling.
class ThreadImpl::RunState : public RefCountedObject
{
public:
    RunState(ThreadImpl* pThread, Runnable* pTarget, Callable callable, void* pData)
        : pThread(pThread), pTarget(pTarget), callable(callable), pData(pData), started(true), go(true),
          finished(false), done(false), tid(0)
    {
    }

    ThreadImpl* const pThread;
    Runnable* const pTarget;
    const Callable callable;
    void* const pData;
    Event started;  // the routine runs and has recorded its id
    Event go;       // name and priority are set; run the target
    Event finished; // manual reset: the target has returned
    std::atomic<bool> done;
    std::atomic<TIDImpl> tid;
};

ThreadImpl::ThreadImpl() : _thread(), _tid(0), _prio(PRIO_NORMAL_IMPL), _stackSize(0) {}

ThreadImpl::~ThreadImpl()
{
    if (_pState)
    {
        if (_pState->done)
            pthread_join(_thread, nullptr);
        else
            pthread_detach(_thread);
    }
}

ThreadImpl::TIDImpl ThreadImpl::tidImpl() const
{
    return _tid;
}

void ThreadImpl::setPriorityImpl(int prio)
{
    if (prio == _prio)
        return;
    _prio = prio;
    FastMutex::ScopedLock lock(_handleMutex);
    // A thread that has already ended keeps the value for its next start.
    if (_pState && !applyPriority(_thread, _prio) && !_pState->done)
        throw SystemException("cannot set thread priority");
}

void ThreadImpl::startImpl(Runnable* pTarget, Callable callable, void* pData, const std::string& name)
{
    if (isRunningImpl())
        throw SystemException("thread already running");
    // A finished run that nobody joined is reaped before its handle goes.
    if (_pState)
        reap();

    AutoPtr<RunState> pState(new RunState(this, pTarget, callable, pData));
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        throw SystemException("cannot create thread");
    int rc = 0;
    if (_stackSize > 0)
        rc = pthread_attr_setstacksize(&attr, stackSizeFor(_stackSize));
    pthread_t thread;
    if (rc == 0)
    {
        pState->duplicate(); // the routine's reference
        rc = pthread_create(&thread, &attr, &ThreadImpl::entry, pState.get());
        if (rc != 0)
            pState->release();
    }
    pthread_attr_destroy(&attr);
    if (rc != 0)
        throw SystemException("cannot create thread");

    {
        FastMutex::ScopedLock lock(_handleMutex);
        _thread = thread;
        _pState = pState;
    }
    // Whatever happens below, the new thread must not wait for ever.
    struct Go
    {
        Event& go;
        ~Go() { go.set(); }
    } letItRun{pState->go};

    pState->started.wait();
    _tid = pState->tid;
    setOSNameImpl(name);
    if (_prio != PRIO_NORMAL_IMPL && !applyPriority(thread, _prio))
        throw SystemException("cannot set thread priority");
}

void ThreadImpl::joinImpl()
{
    AutoPtr<RunState> pState;
    {
        FastMutex::ScopedLock lock(_handleMutex);
        pState = _pState;
    }
    if (!pState)
        return;
    pState->finished.wait();
    reap();
}

bool ThreadImpl::joinImpl(long milliseconds)
{
    AutoPtr<RunState> pState;
    {
        FastMutex::ScopedLock lock(_handleMutex);
        pState = _pState;
    }
    if (!pState)
        return true;
    if (!pState->finished.tryWait(milliseconds))
        return false;
    reap();
    return true;
}

void ThreadImpl::reap()
{
    FastMutex::ScopedLock lock(_handleMutex);
    if (!_pState)
        return;
    // The routine has signalled completion, so this join returns as soon as
    // the thread has unwound its last frame.
    if (pthread_join(_thread, nullptr) != 0)
        throw SystemException("cannot join thread");
    _pState = nullptr;
}

bool ThreadImpl::isRunningImpl() const
{
    FastMutex::ScopedLock lock(_handleMutex);
    return _pState && !_pState->done;
}

void ThreadImpl::setOSNameImpl(const std::string& name)
{
    FastMutex::ScopedLock lock(_handleMutex);
    // A thread that has already ended cannot be renamed; that is no error.
    if (_pState)
        pthread_setname_np(_thread, osName(name).c_str());
}

void* ThreadImpl::entry(void* pArg)
{
    AutoPtr<RunState> pState(static_cast<RunState*>(pArg)); // adopts the routine's reference
    t_pCurrent = pState->pThread;
    pState->tid = ::gettid();
    pState->started.set();
    pState->go.wait();

    // Marks the run finished on every way out, also when the thread is ended
    // by pthread_exit inside its target.
    struct Finish
    {
        RunState& state;
        ~Finish()
        {
            t_pCurrent = nullptr;
            state.done = true;
            try
            {
                state.finished.set();
            }
            catch (...)
            {
                reportCurrentException();
            }
        }
    } finish{*pState};

    callReportingErrors(
        [&pState]
        {
            if (pState->pTarget)
                pState->pTarget->run();
            else
                pState->callable(pState->pData);
        });
    return nullptr;
}

void ThreadImpl::sleepImpl(long milliseconds)
{
    if (milliseconds < 0)
        milliseconds = 0;
    struct timespec ts;
    ts.tv_sec = milliseconds / 1000;
    ts.tv_nsec = (milliseconds % 1000) * 1000000L;
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR)
    {
    }
}

void ThreadImpl::yieldImpl()
{
    sched_yield();
}

ThreadImpl* ThreadImpl::currentImpl()
{
    return t_pCurrent;
}

ThreadImpl::TIDImpl ThreadImpl::currentTidImpl()
{
    return ::gettid();
}

} // namespace Kivo
