#ifndef KIVO_NAMEDEVENT_POSIX_H
#define KIVO_NAMEDEVENT_POSIX_H

#include "kivo/foundation.h"

#include <string>

namespace Kivo {

// The platform part of NamedEvent: a small shared-memory object of the
// user (mode 0600, in /dev/shm/kivo-<uid>, a directory of the user's alone,
// mode 0700) holding the event's state under a robust process-shared
// mutex, with a semaphore on which waiters block. An object or directory
// of another user at the name is never shared: the event is refused.
//
// The object lives only as long as some process has it open: every holder
// keeps a shared lock on it, which the system drops when the holder exits
// or crashes. An opener that finds no other holder starts from a fresh,
// unsignalled state, and the last holder to close removes the name. So an
// event set for a process that has gone cannot reach a later process that
// happens to get the same id.
class NamedEventImpl
{
public:
    // The shared state; defined by the implementation.
    struct State;

protected:
    explicit NamedEventImpl(const std::string& name);
    ~NamedEventImpl();

    void setImpl();
    void waitImpl();

private:
    NamedEventImpl(const NamedEventImpl&) = delete;
    NamedEventImpl& operator=(const NamedEventImpl&) = delete;

    void open();
    void close();

    std::string _name;
    std::string _systemName;
    int _fd;
    State* _pState;
};

} // namespace Kivo

#endif
