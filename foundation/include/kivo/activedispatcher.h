#ifndef KIVO_ACTIVEDISPATCHER_H
#define KIVO_ACTIVEDISPATCHER_H

#include "kivo/activerunnable.h"
#include "kivo/activestarter.h"
#include "kivo/mutex.h"
#include "kivo/notificationqueue.h"
#include "kivo/runnable.h"
#include "kivo/thread.h"

namespace Kivo {

// An object with a thread of its own that runs its active calls one after
// the other, in the order they were made. Derive from it and give the
// active methods the starter ActiveStarter<ActiveDispatcher>.
//
// Calls that never ran (dropped by cancel() or stop(), or made after
// stop()) complete their results with the failure "active method cancelled".
// A derived class whose calls use its own members calls stop() in its
// destructor, so no call runs while those members go.
class ActiveDispatcher : protected Runnable
{
public:
    // Starts the dispatcher's thread.
    ActiveDispatcher();
    explicit ActiveDispatcher(Thread::Priority priority);
    // Stops the dispatcher; never throws.
    ~ActiveDispatcher() override;

    ActiveDispatcher(const ActiveDispatcher&) = delete;
    ActiveDispatcher& operator=(const ActiveDispatcher&) = delete;

    // Queues a call; a null runnable fails the null check.
    void start(ActiveRunnableBase::Ptr pRunnable);
    // Drops the calls not yet started; a call in progress finishes.
    void cancel();
    // Drops the calls not yet started, lets a call in progress finish and
    // ends the thread. Must not be called from the dispatcher's own thread.
    void stop();

protected:
    void run() override;

private:
    static void dispatch(void* pDispatcher);

    Thread _thread;
    NotificationQueue _queue;
    FastMutex _mutex; // orders start() against stop()
    bool _stopped;
};

// Queues the call on the owner's own dispatcher thread.
template <>
class ActiveStarter<ActiveDispatcher>
{
public:
    static void start(ActiveDispatcher* pOwner, ActiveRunnableBase::Ptr pRunnable)
    {
        pOwner->start(pRunnable);
    }
};

} // namespace Kivo

#endif
