#ifndef KIVO_THREAD_POSIX_H
#define KIVO_THREAD_POSIX_H

#include "kivo/autoptr.h"
#include "kivo/mutex.h"
#include "kivo/runnable.h"

#include <pthread.h>
#include <sys/types.h>

#include <string>

namespace Kivo {

// The platform part of Thread: a pthread, reaped by every successful join,
// with a completion event so that joins can be bounded.
class ThreadImpl
{
public:
    using TIDImpl = pid_t;
    using Callable = void (*)(void*);

    enum Priority
    {
        PRIO_LOWEST_IMPL = -2,
        PRIO_LOW_IMPL = -1,
        PRIO_NORMAL_IMPL = 0,
        PRIO_HIGH_IMPL = 1,
        PRIO_HIGHEST_IMPL = 2
    };

protected:
    ThreadImpl();
    // Reaps a finished thread; detaches one that still runs.
    ~ThreadImpl();

    ThreadImpl(const ThreadImpl&) = delete;
    ThreadImpl& operator=(const ThreadImpl&) = delete;

    TIDImpl tidImpl() const;
    void setPriorityImpl(int prio);
    int getPriorityImpl() const { return _prio; }
    void setStackSizeImpl(int size) { _stackSize = size; }
    int getStackSizeImpl() const { return _stackSize; }
    // Starts the thread on either target and gives it the operating-system
    // name osName; the target runs only after name and priority are set.
    void startImpl(Runnable* pTarget, Callable callable, void* pData, const std::string& osName);
    void joinImpl();
    bool joinImpl(long milliseconds);
    bool isRunningImpl() const;
    // Renames the running thread as the system shows it (cut to the 15 bytes
    // Linux keeps); does nothing when no thread exists.
    void setOSNameImpl(const std::string& name);

    static void sleepImpl(long milliseconds);
    static void yieldImpl();
    static ThreadImpl* currentImpl();
    static TIDImpl currentTidImpl();

private:
    class RunState;

    static void* entry(void* pArg);
    // Joins a thread known to have finished its routine.
    void reap();

    AutoPtr<RunState> _pState; // null while no thread exists (no handle)
    pthread_t _thread;
    TIDImpl _tid;
    int _prio;
    int _stackSize;
    // Guards _pState and _thread, which setOSNameImpl uses from any thread.
    mutable FastMutex _handleMutex;
};

} // namespace Kivo

#endif
