#include "kivo/xml/eventdispatcher.h"

#include "kivo/xml/event.h"
#include "kivo/xml/eventlistener.h"

namespace Kivo
{
namespace XML
{

namespace
{

// Counts a running pass for its whole duration, also when a listener
// throws.
class PassGuard
{
public:
    explicit PassGuard(int& counter) : _counter(counter) { ++_counter; }
    ~PassGuard() { --_counter; }

    PassGuard(const PassGuard&) = delete;
    PassGuard& operator=(const PassGuard&) = delete;

private:
    int& _counter;
};

} // namespace

EventDispatcher::EventDispatcher() : _inDispatch(0) {}

EventDispatcher::~EventDispatcher() {}

void EventDispatcher::addEventListener(const XMLString& type, EventListener* listener, bool useCapture)
{
    _listeners.push_back(EventListenerItem{type, listener, useCapture});
}

void EventDispatcher::removeEventListener(const XMLString& type, EventListener* listener, bool useCapture)
{
    for (auto it = _listeners.begin(); it != _listeners.end();)
    {
        if (it->pListener == listener && it->useCapture == useCapture && it->type == type)
            it->pListener = nullptr;
        // While a pass runs its position may be any item, so items are only
        // marked then.
        if (!it->pListener && _inDispatch == 0)
            it = _listeners.erase(it);
        else
            ++it;
    }
}

void EventDispatcher::captureEvent(Event* evt)
{
    run(evt, CAPTURE);
}

void EventDispatcher::dispatchEvent(Event* evt)
{
    run(evt, AT_TARGET);
}

void EventDispatcher::bubbleEvent(Event* evt)
{
    run(evt, BUBBLE);
}

void EventDispatcher::run(Event* evt, Pass pass)
{
    {
        PassGuard guard(_inDispatch);
        // The end is read at every step, so listeners added by a listener
        // are reached by this pass; std::list keeps positions valid.
        for (auto it = _listeners.begin(); it != _listeners.end(); ++it)
        {
            if (!it->pListener || it->type != evt->type())
                continue;
            if ((pass == CAPTURE && !it->useCapture) || (pass == BUBBLE && it->useCapture))
                continue;
            it->pListener->handleEvent(evt);
        }
    }
    // Marked items are erased once no pass of this dispatcher holds a
    // position in the list, so a nested dispatch on the same node never
    // invalidates the pass around it.
    if (_inDispatch == 0)
        eraseRemoved();
}

void EventDispatcher::eraseRemoved()
{
    _listeners.remove_if([](const EventListenerItem& item) { return item.pListener == nullptr; });
}

} // namespace XML
} // namespace Kivo
