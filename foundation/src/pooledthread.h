#ifndef KIVO_POOLEDTHREAD_H
#define KIVO_POOLEDTHREAD_H

#include "kivo/event.h"
#include "kivo/mutex.h"
#include "kivo/runnable.h"
#include "kivo/thread.h"

#include <atomic>
#include <string>

namespace Kivo {

// One reusable worker of a ThreadPool: a thread that waits for a task, runs
// it and waits again. The pool owns its workers; a worker ends when its
// target is cleared and "target ready" is signalled (release()).
class PooledThread : public Runnable
{
public:
    PooledThread(const std::string& name, int stackSize = 0);
    ~PooledThread() override;

    PooledThread(const PooledThread&) = delete;
    PooledThread& operator=(const PooledThread&) = delete;

    // Starts the worker loop and returns once it runs.
    void start();
    // Hands a task to an activated worker. An empty name leaves the thread
    // named after the worker; otherwise it is "<name> (<worker name>)" for
    // the task. When the priority cannot be set the worker is idle again and
    // the exception reaches the caller.
    void start(Thread::Priority priority, Runnable& target, const std::string& name = std::string());

    bool idle() const { return _idle; }
    // Whole seconds since the last task ended (or since construction).
    int idleTime();
    // Marks an idle worker as taken, before its task is handed over.
    void activate();
    // Waits until the current task, if any, has ended.
    void join();
    // Ends the worker and deletes it. A worker whose task does not end
    // within ten seconds deletes itself once the task returns.
    void release();

    void run() override;

private:
    // Back to idle after a task, or after a hand-over that failed.
    void becomeIdle();

    std::atomic<bool> _idle;
    Int64 _idleSince; // monotonic microseconds
    Runnable* _pTarget;
    const std::string _name;
    Thread _thread;
    Event _targetReady;
    Event _targetCompleted;
    Event _started;
    FastMutex _mutex; // guards _idleSince, _pTarget, _ended, _orphaned
    bool _ended;      // the worker loop has returned
    bool _orphaned;   // release() gave up waiting; the loop deletes the worker
};

} // namespace Kivo

#endif
