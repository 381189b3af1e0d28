#ifndef KIVO_THREADPOOL_H
#define KIVO_THREADPOOL_H

#include "kivo/mutex.h"
#include "kivo/runnable.h"
#include "kivo/thread.h"

#include <memory>
#include <string>
#include <vector>

namespace Kivo {

class PooledThread;

// Runs Runnable targets on reusable worker threads. The pool keeps at least
// its minimum number of workers, creates more on demand up to its maximum
// and refuses work beyond that with NoThreadAvailableException. Workers idle
// for at least the idle time are reclaimed, down to the minimum, only during
// housekeeping: on every 32nd request and in collect(), joinAll() and
// addCapacity(). Workers are named "<pool name>[#<n>]". A task never sees
// thread-local values left by an earlier task on the same worker.
class ThreadPool
{
public:
    // idleTime in seconds; stackSize in bytes, 0 for the system default.
    // Asserts "minCapacity >= 1 && maxCapacity >= minCapacity && idleTime > 0".
    ThreadPool(int minCapacity = 2, int maxCapacity = 16, int idleTime = 60, int stackSize = 0);
    ThreadPool(const std::string& name, int minCapacity = 2, int maxCapacity = 16, int idleTime = 60,
               int stackSize = 0);
    // Stops every worker (stopAll()).
    ~ThreadPool();

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Adds n (which may be negative) to the maximum; asserts
    // "_maxCapacity + n >= _minCapacity".
    void addCapacity(int n);
    // The maximum number of workers.
    int capacity() const;
    void setStackSize(int stackSize);
    int getStackSize() const;
    // Workers running or about to run a task.
    int used() const;
    // Workers that exist.
    int allocated() const;
    // Idle workers plus the workers that may still be created; negative
    // after the maximum was lowered below the number of workers.
    int available() const;

    // Run the target on an idle or new worker; throw
    // NoThreadAvailableException when every worker is busy and the maximum
    // is reached. A named task runs on a thread named "<name> (<worker>)".
    void start(Runnable& target);
    void start(Runnable& target, const std::string& name);
    void startWithPriority(Thread::Priority priority, Runnable& target);
    void startWithPriority(Thread::Priority priority, Runnable& target, const std::string& name);

    // Ends every worker (each may take up to ten seconds to finish its
    // task) and forgets them; the next start creates a new one.
    void stopAll();
    // Waits until every running task has ended, then housekeeps.
    void joinAll();
    // Reclaims workers idle for at least the idle time, down to the minimum.
    void collect();

    const std::string& name() const { return _name; }

    // The process-wide pool "default": minimum 2, maximum 16, idle time
    // 60 seconds.
    static ThreadPool& defaultPool();

private:
    // A worker whose task outlives stopAll() keeps itself until the task
    // returns, so the pool shares the ownership.
    using ThreadVec = std::vector<std::shared_ptr<PooledThread>>;

    // The caller holds the mutex.
    PooledThread* getThread();
    std::shared_ptr<PooledThread> createThread();
    // Creates and starts a worker and appends it to the list.
    PooledThread* addThread();
    void housekeep();
    void createMinimum();

    const std::string _name;
    const int _minCapacity;
    int _maxCapacity;
    const int _idleTime;
    int _serial;
    int _age;
    int _stackSize;
    ThreadVec _threads;
    mutable FastMutex _mutex;
};

} // namespace Kivo

#endif
