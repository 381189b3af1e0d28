#ifndef KIVO_ACTIVITY_H
#define KIVO_ACTIVITY_H

#include "kivo/bugcheck.h"
#include "kivo/event.h"
#include "kivo/mutex.h"
#include "kivo/reportederrors.h"
#include "kivo/runnable.h"
#include "kivo/runnableadapter.h"
#include "kivo/threadpool.h"

namespace Kivo
{

// A member function of an object run as a stoppable loop on a pool thread.
// The function polls isStopped() and returns when it turns true:
//
//     void Receiver::receiveLoop()
//     {
//         while (!_activity.isStopped())
//             receiveOne();
//     }
//
// The destructor requests the stop and waits for the function to return.
template <class C> class Activity : public Runnable
{
public:
    using Callback = void (C::*)();

    // A null owner fails the null check.
    Activity(C* pOwner, Callback method)
        : _pOwner(checked(pOwner)), _runnable(*pOwner, method), _stopped(true), _running(false), _done(false)
    {
    }

    ~Activity() override
    {
        try
        {
            stop();
            wait();
        }
        catch (...)
        {
            reportCurrentException();
        }
    }

    Activity(const Activity&) = delete;
    Activity& operator=(const Activity&) = delete;

    // Starts the function on the default thread pool unless it runs.
    void start() { start(ThreadPool::defaultPool()); }

    // Starts the function on the given pool unless it runs.
    void start(ThreadPool& pool)
    {
        FastMutex::ScopedLock lock(_mutex);
        if (_running)
            return;
        _done.reset();
        _stopped = false;
        _running = true;
        try
        {
            pool.start(*this);
        }
        catch (...)
        {
            _running = false;
            throw;
        }
    }

    // Only records the request; the function reads it at its own pace.
    void stop()
    {
        FastMutex::ScopedLock lock(_mutex);
        _stopped = true;
    }

    // Waits, without limit, until a running function has returned.
    void wait()
    {
        if (isRunning())
        {
            _done.wait();
            awaitFinish();
        }
    }

    // Throws TimeoutException when the function has not returned in time.
    void wait(long milliseconds)
    {
        if (isRunning())
        {
            _done.wait(milliseconds);
            awaitFinish();
        }
    }

    bool isStopped() const
    {
        FastMutex::ScopedLock lock(_mutex);
        return _stopped;
    }

    bool isRunning() const
    {
        FastMutex::ScopedLock lock(_mutex);
        return _running;
    }

protected:
    void run() override
    {
        try
        {
            _runnable.run();
        }
        catch (...)
        {
            finish();
            throw; // to the pool's error handling
        }
        finish();
    }

private:
    static C* checked(C* pOwner)
    {
        KIVO_ASSERT_NOT_NULL(pOwner);
        return pOwner;
    }

    // Signals the end under the lock, so that a waiter who has seen the
    // function end (and may destroy this object next) cannot overtake the
    // pool thread while it still uses the event or the lock.
    void finish()
    {
        FastMutex::ScopedLock lock(_mutex);
        _running = false;
        _done.set();
    }

    // Returns once finish() has released the lock.
    void awaitFinish() { FastMutex::ScopedLock lock(_mutex); }

    C* _pOwner;
    RunnableAdapter<C> _runnable;
    bool _stopped;
    bool _running;
    Event _done;
    mutable FastMutex _mutex;
};

} // namespace Kivo

#endif
