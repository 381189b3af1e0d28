#ifndef KIVO_EVENT_POSIX_H
#define KIVO_EVENT_POSIX_H

#include "kivo/foundation.h"

#include <pthread.h>

namespace Kivo {

// The platform part of Event: a flag guarded by a mutex, with a condition
// variable on the monotonic clock.
class EventImpl
{
protected:
    explicit EventImpl(bool autoReset);
    ~EventImpl();

    void setImpl();
    void waitImpl();
    bool waitImpl(long milliseconds);
    void resetImpl();

private:
    EventImpl(const EventImpl&) = delete;
    EventImpl& operator=(const EventImpl&) = delete;

    bool _auto;
    bool _state;
    pthread_mutex_t _mutex;
    pthread_cond_t _cond;
};

} // namespace Kivo

#endif
