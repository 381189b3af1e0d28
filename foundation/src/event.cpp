/*
 * Turns the false result of a timed wait into a TimeoutException.
 */
#include "kivo/event.h"

namespace Kivo {

Event::Event(bool autoReset) : EventImpl(autoReset) {}

Event::~Event() = default;

void Event::wait(long milliseconds)
{
    if (!waitImpl(milliseconds))
        throw TimeoutException();
}

} // namespace Kivo
