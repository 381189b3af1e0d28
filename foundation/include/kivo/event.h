#ifndef KIVO_EVENT_H
#define KIVO_EVENT_H

#include "kivo/event_posix.h"
#include "kivo/exception.h"

namespace Kivo {

// A signal that one thread sets and others wait for. An auto-reset event
// releases one waiter per set(); a manual-reset event stays signalled,
// releasing every waiter, until reset(). Created not signalled.
class Event : private EventImpl
{
public:
    explicit Event(bool autoReset = true);
    ~Event();

    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set() { setImpl(); }
    void wait() { waitImpl(); }
    // Throws TimeoutException when the event is not signalled in time.
    void wait(long milliseconds);
    // False when the event was not signalled within the limit.
    bool tryWait(long milliseconds) { return waitImpl(milliseconds); }
    void reset() { resetImpl(); }
};

} // namespace Kivo

#endif
