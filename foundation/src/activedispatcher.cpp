#include "kivo/activedispatcher.h"

#include "kivo/bugcheck.h"
#include "kivo/notification.h"
#include "kivo/reportederrors.h"

namespace Kivo
{

namespace
{

class MethodNotification : public Notification
{
public:
    explicit MethodNotification(ActiveRunnableBase::Ptr pRunnable) : _pRunnable(pRunnable) {}

    ActiveRunnableBase::Ptr runnable() const { return _pRunnable; }

private:
    ActiveRunnableBase::Ptr _pRunnable;
};

class StopNotification : public Notification
{
};

} // namespace

// The thread starts while a derived class is still being constructed, so it
// must not reach run() through the virtual table the derived constructor is
// writing: it calls this class's loop directly.
void ActiveDispatcher::dispatch(void* pDispatcher)
{
    static_cast<ActiveDispatcher*>(pDispatcher)->ActiveDispatcher::run();
}

ActiveDispatcher::ActiveDispatcher() : _stopped(false)
{
    _thread.start(&ActiveDispatcher::dispatch, this);
}

ActiveDispatcher::ActiveDispatcher(Thread::Priority priority) : _stopped(false)
{
    _thread.setPriority(priority);
    _thread.start(&ActiveDispatcher::dispatch, this);
}

ActiveDispatcher::~ActiveDispatcher()
{
    try
    {
        stop();
    }
    catch (...)
    {
        reportCurrentException();
    }
}

void ActiveDispatcher::start(ActiveRunnableBase::Ptr pRunnable)
{
    KIVO_ASSERT_NOT_NULL(pRunnable);
    FastMutex::ScopedLock lock(_mutex);
    // After stop() nothing would ever run the call: dropping it here
    // completes its result at once.
    if (_stopped)
        return;
    _queue.enqueueNotification(new MethodNotification(pRunnable));
}

void ActiveDispatcher::cancel()
{
    _queue.clear();
}

void ActiveDispatcher::stop()
{
    {
        FastMutex::ScopedLock lock(_mutex);
        _stopped = true;
        _queue.clear();
        _queue.wakeUpAll();
        _queue.enqueueNotification(new StopNotification);
    }
    _thread.join();
}

void ActiveDispatcher::run()
{
    Notification::Ptr pNf(_queue.waitDequeueNotification());
    while (pNf && !dynamic_cast<StopNotification*>(pNf.get()))
    {
        MethodNotification* pMethodNf = dynamic_cast<MethodNotification*>(pNf.get());
        KIVO_ASSERT_NOT_NULL(pMethodNf);
        ActiveRunnableBase::Ptr pRunnable = pMethodNf->runnable();
        pRunnable->duplicate(); // released by the runnable's run()
        pRunnable->run();
        pRunnable = nullptr;
        pNf = _queue.waitDequeueNotification();
    }
}

} // namespace Kivo
