#ifndef KIVO_ABSTRACTEVENT_H
#define KIVO_ABSTRACTEVENT_H

#include "kivo/activemethod.h"
#include "kivo/activeresult.h"
#include "kivo/mutex.h"
#include "kivo/scopedlock.h"
#include "kivo/sharedptr.h"

namespace Kivo {

// A typed event: a public member of the class that raises it. Receivers
// register delegates with += and remove equal ones with -=; the owner fires
// the event with a sender and an argument, and every delegate is called
// synchronously on the firing thread in the strategy's order. An exception
// thrown by a delegate ends the firing and reaches the code that fired.
//
// The event's mutex guards the delegate list only while it changes or is
// copied; delegates run outside it, so a delegate may fire events or
// change registrations, also of this event. A delegate removed during a
// firing is not called by it afterwards.
template <class TArgs, class TStrategy, class TDelegate, class TMutex = FastMutex>
class AbstractEvent
{
public:
    AbstractEvent() : _executeAsync(this, &AbstractEvent::executeAsyncImpl), _enabled(true) {}
    explicit AbstractEvent(const TStrategy& strategy)
        : _executeAsync(this, &AbstractEvent::executeAsyncImpl), _strategy(strategy), _enabled(true)
    {
    }
    virtual ~AbstractEvent() = default;

    AbstractEvent(const AbstractEvent&) = delete;
    AbstractEvent& operator=(const AbstractEvent&) = delete;

    // Keeps a copy of the delegate.
    void operator+=(const TDelegate& delegate)
    {
        ScopedLock<TMutex> lock(_mutex);
        _strategy.add(delegate);
    }

    // Disables and drops the first registered delegate equal to this one;
    // does nothing when there is none.
    void operator-=(const TDelegate& delegate)
    {
        ScopedLock<TMutex> lock(_mutex);
        _strategy.remove(delegate);
    }

    void operator()(const void* sender, TArgs& arguments) { notify(sender, arguments); }

    // Calls the delegates registered now, unless the event is disabled.
    void notify(const void* sender, TArgs& arguments)
    {
        UnlockableScopedLock<TMutex> lock(_mutex);
        if (!_enabled)
            return;
        TStrategy strategy(_strategy);
        lock.unlock();
        strategy.notify(sender, arguments);
    }

    // Fires the event on a thread of the default pool with a copy of the
    // arguments and of the delegates registered now; the result carries the
    // arguments as the delegates left them, or the exception that ended the
    // firing. The event must outlive the firing.
    ActiveResult<TArgs> notifyAsync(const void* sender, const TArgs& arguments)
    {
        NotifyAsyncParams params(sender, arguments);
        {
            ScopedLock<TMutex> lock(_mutex);
            params.pStrategy = SharedPtr<TStrategy>(new TStrategy(_strategy));
            params.enabled = _enabled;
        }
        return _executeAsync(params);
    }

    // A disabled event ignores firings; registrations stay.
    void enable()
    {
        ScopedLock<TMutex> lock(_mutex);
        _enabled = true;
    }

    void disable()
    {
        ScopedLock<TMutex> lock(_mutex);
        _enabled = false;
    }

    bool isEnabled() const
    {
        ScopedLock<TMutex> lock(_mutex);
        return _enabled;
    }

    // Disables and drops every delegate.
    void clear()
    {
        ScopedLock<TMutex> lock(_mutex);
        _strategy.clear();
    }

    bool empty() const
    {
        ScopedLock<TMutex> lock(_mutex);
        return _strategy.empty();
    }

protected:
    struct NotifyAsyncParams
    {
        NotifyAsyncParams(const void* sender, const TArgs& arguments)
            : pSender(sender), args(arguments), enabled(true)
        {
        }
        SharedPtr<TStrategy> pStrategy;
        const void* pSender;
        TArgs args;
        bool enabled;
    };

    TArgs executeAsyncImpl(const NotifyAsyncParams& params)
    {
        if (!params.enabled)
            return params.args;
        SharedPtr<TStrategy> pStrategy(params.pStrategy);
        TArgs arguments(params.args);
        pStrategy->notify(params.pSender, arguments);
        return arguments;
    }

    ActiveMethod<TArgs, NotifyAsyncParams, AbstractEvent> _executeAsync;
    TStrategy _strategy;
    bool _enabled;
    mutable TMutex _mutex;
};

} // namespace Kivo

#endif
