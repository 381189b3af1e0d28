// What the files of the Drovik TCP connection share: the socket's times, a
// field of a frame header, and the frames the thread serving a request
// inline holds back.
#ifndef KIVO_DROVIK_TCP_CONNECTIONINTERNALS_H
#define KIVO_DROVIK_TCP_CONNECTIONINTERNALS_H

#include "kivo/byteorder.h"
#include "kivo/types.h"

#include <cstring>
#include <mutex>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

class Connection;

namespace ConnectionInternals
{

// A send waits this long for room; each piece of the rest of a frame may
// take as long to come.
constexpr long SOCKET_TIMEOUT_USEC = 500000;
// A reader waits this long in one receive (the socket's receive time-out).
constexpr long RECEIVE_POLL_USEC = 200000;
// How long a closing side waits for the peer's BYE.
constexpr long CLOSE_WAIT_USEC = 2000000;

inline UInt16 readUInt16(const char* p)
{
    UInt16 value;
    std::memcpy(&value, p, sizeof(value));
    return ByteOrder::fromNetwork(value);
}

inline UInt32 readUInt32(const char* p)
{
    UInt32 value;
    std::memcpy(&value, p, sizeof(value));
    return ByteOrder::fromNetwork(value);
}

// Takes a lock that the threads sharing a connection take for a few steps
// at a time (the callers' and the reading thread's), trying it a few times
// before the thread sleeps on it: a thread that finds it taken nearly always
// gets it within the spin, without the system calls of a sleep and of the
// holder's wake-up of it. Returns the mutex, locked.
inline std::mutex& lockedSoon(std::mutex& mutex)
{
    const int SPINS = 64;
    for (int i = 0; i < SPINS; ++i)
    {
        if (mutex.try_lock())
            return mutex;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }
    mutex.lock();
    return mutex;
}

// lockedSoon for a lock let go for a while.
inline void relockSoon(std::unique_lock<std::mutex>& lock)
{
    lock = std::unique_lock<std::mutex>(lockedSoon(*lock.mutex()), std::adopt_lock);
}

// The connection whose frames the calling thread holds back, while it serves
// a request inline with more buffered behind it; null elsewhere.
inline thread_local const Connection* tHoldingFramesOf = nullptr;

} // namespace ConnectionInternals

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
