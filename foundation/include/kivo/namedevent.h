#ifndef KIVO_NAMEDEVENT_H
#define KIVO_NAMEDEVENT_H

#include "kivo/namedevent_posix.h"

namespace Kivo {

// A system-wide, auto-reset event known by its name, through which one
// process signals another (a process is asked to terminate this way). Each
// set() releases exactly one wait(); a set() with nobody waiting stays
// pending for the next wait(), and two of them release only one.
// Events are private to the user who runs the processes.
class NamedEvent : private NamedEventImpl
{
public:
    // Creates the event, or opens it when it exists. Throws SystemException
    // "cannot create named event" with the name when the system refuses,
    // "named event taken by another user" with the name, or "named event
    // directory taken by another user" with the directory, when another
    // user holds the name or the user's place for events.
    explicit NamedEvent(const std::string& name);
    ~NamedEvent();

    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    void set() { setImpl(); }
    // Blocks until the event is set, without a time limit.
    void wait() { waitImpl(); }
};

} // namespace Kivo

#endif
