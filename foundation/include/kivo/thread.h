#ifndef KIVO_THREAD_H
#define KIVO_THREAD_H

#include "kivo/mutex.h"
#include "kivo/runnable.h"
#include "kivo/thread_posix.h"

#include <memory>
#include <string>

namespace Kivo {

class ThreadLocalStorage;

// An operating-system thread with a process-unique number, a name, a
// priority, a stack size and its own thread-local storage. It runs a
// Runnable or a plain function with one untyped argument; the caller keeps
// the target alive until the thread has ended. Exceptions escaping the
// target go to ErrorHandler. The object must outlive its running thread;
// start, join and the priority and stack setters belong to the thread that
// owns the object, while the name may be read and changed from any thread.
class Thread : private ThreadImpl
{
public:
    using TID = ThreadImpl::TIDImpl;
    using ThreadImpl::Callable;

    enum Priority
    {
        PRIO_LOWEST = PRIO_LOWEST_IMPL,
        PRIO_LOW = PRIO_LOW_IMPL,
        PRIO_NORMAL = PRIO_NORMAL_IMPL,
        PRIO_HIGH = PRIO_HIGH_IMPL,
        PRIO_HIGHEST = PRIO_HIGHEST_IMPL
    };

    // Named "#" followed by the thread's number.
    Thread();
    explicit Thread(const std::string& name);
    // Frees the thread-local storage; neither stops nor waits for the thread.
    ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // The process-unique number, 1 for the first Thread of the process.
    int id() const { return _id; }
    // The system's id of the last thread started (0 before the first start).
    TID tid() const { return tidImpl(); }

    std::string getName() const;
    std::string name() const { return getName(); }
    // Also renames the running thread as the system shows it.
    void setName(const std::string& name);

    // Applied at once to a running thread, otherwise at the next start.
    // Throws SystemException "cannot set thread priority" when the system
    // refuses it; the new value is kept all the same.
    void setPriority(Priority prio);
    Priority getPriority() const { return Priority(getPriorityImpl()); }
    // Bytes of stack for the next start; 0 is the system default.
    void setStackSize(int size) { setStackSizeImpl(size); }
    int getStackSize() const { return getStackSizeImpl(); }

    // Throw SystemException "thread already running" when a thread runs, and
    // "cannot create thread" when none can be made.
    void start(Runnable& target);
    void start(Callable target, void* pData = nullptr);

    // Waits for the thread to end; returns at once when none was started.
    void join();
    // Throws TimeoutException when the thread does not end in time.
    void join(long milliseconds);
    // Waits the time plus one millisecond; false when the thread still runs.
    bool tryJoin(long milliseconds);
    bool isRunning() const { return isRunningImpl(); }

    static void sleep(long milliseconds) { sleepImpl(milliseconds); }
    static void yield() { yieldImpl(); }
    // The Thread running the caller; null in threads the library did not
    // start, the main thread among them.
    static Thread* current();
    static TID currentTid() { return currentTidImpl(); }

protected:
    ThreadLocalStorage& tls();
    void clearTLS();

    std::string makeName() const;
    static int uniqueId();

private:
    int _id;
    std::string _name;
    std::unique_ptr<ThreadLocalStorage> _pTLS;
    mutable FastMutex _mutex; // guards _name

    friend class ThreadLocalStorage;
};

} // namespace Kivo

#endif
