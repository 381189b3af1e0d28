#ifndef KIVO_DEFAULTSTRATEGY_H
#define KIVO_DEFAULTSTRATEGY_H

#include "kivo/notificationstrategy.h"
#include "kivo/sharedptr.h"

#include <vector>

namespace Kivo {

// Calls the delegates in the order they were added; the same receiver may
// be added more than once and is then called, and must be removed, as many
// times. Copies of the strategy share the delegates, so a firing works on a
// copy while the event's list changes, and a delegate disabled meanwhile is
// skipped by the copy too.
template <class TArgs, class TDelegate>
class DefaultStrategy : public NotificationStrategy<TArgs, TDelegate>
{
public:
    using DelegatePtr = SharedPtr<TDelegate>;
    using Delegates = std::vector<DelegatePtr>;

    DefaultStrategy() = default;
    DefaultStrategy(const DefaultStrategy&) = default;
    DefaultStrategy& operator=(const DefaultStrategy&) = default;
    ~DefaultStrategy() override = default;

    void notify(const void* sender, TArgs& arguments) override
    {
        for (DelegatePtr& pDelegate : _delegates)
            pDelegate->notify(sender, arguments);
    }

    void add(const TDelegate& delegate) override { _delegates.push_back(DelegatePtr(delegate.clone())); }

    void remove(const TDelegate& delegate) override
    {
        for (auto it = _delegates.begin(); it != _delegates.end(); ++it)
        {
            if (delegate.equals(**it))
            {
                (*it)->disable();
                _delegates.erase(it);
                return;
            }
        }
    }

    void clear() override
    {
        for (DelegatePtr& pDelegate : _delegates)
            pDelegate->disable();
        _delegates.clear();
    }

    bool empty() const override { return _delegates.empty(); }

protected:
    Delegates _delegates;
};

} // namespace Kivo

#endif
