#ifndef KIVO_POOLEDTHREAD_H
#define KIVO_POOLEDTHREAD_H

#include "kivo/event.h"
#include "kivo/mutex.h"
#include "kivo/runnable.h"
#include "kivo/thread.h"

#include <atomic>
#include <memory>
#include <string>

namespace Kivo {

// One reusable worker of a ThreadPool: a thread that waits for a task, runs
// it and waits again. The pool and the running worker loop share the
// worker; it ends when its target is cleared and "target ready" is
// signalled (release()).
class PooledThread : public Runnable, public std::enable_shared_from_this<PooledThread>
{
public:
    PooledThread(const std::string& name, int stackSize = 0);
    ~PooledThread() override;

    PooledThread(const PooledThread&) = delete;
    PooledThread& operator=(const PooledThread&) = delete;

    // Starts the worker loop and returns once it runs. The loop holds the
    // worker until it returns.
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
    // Ends the worker and joins its thread. A worker whose task does not end
    // within ten seconds is left to its loop, which lets it go once the task
    // returns.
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
    FastMutex _mutex; // guards _idleSince, _pTarget, _ended, _pSelf
    bool _ended;      // the worker loop has returned
    std::shared_ptr<PooledThread> _pSelf; // the loop's hold on the worker
};

} // namespace Kivo

#endif
