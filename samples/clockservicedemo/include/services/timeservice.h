#ifndef SERVICES_TIMESERVICE_H
#define SERVICES_TIMESERVICE_H

#include "kivo/basicevent.h"
#include "kivo/datetime.h"
#include "kivo/mutex.h"
#include "kivo/util/timer.h"

#include <cstddef>
#include <map>
#include <string>

namespace Services
{

// The time server's clock: tells the current time and runs wake-up calls
// on a timer of its own, firing wakeUp with each call's message when its
// time comes. Calls still pending when the object goes are dropped.
//
// Each peer may have at most MAX_PENDING_PER_PEER calls pending, and the
// peers of one host together MAX_PENDING_PER_HOST, so that no client, nor a
// host that connects again and again, can fill the server's memory with
// calls for the far future, while the many clients one host may carry (on
// the server's own machine, or behind one address) are each served. The
// peer is the TCP connection a call arrived on, named by its address and
// port, and its host that address; calls made in the process itself count
// as one peer of the host "".
class TimeService
{
public:
    static constexpr std::size_t MAX_PENDING_PER_PEER = 100;
    static constexpr std::size_t MAX_PENDING_PER_HOST = 1000;

    // The peer a call came from, and its host.
    struct Caller
    {
        std::string peer;
        std::string host;
    };

    TimeService();
    ~TimeService();

    TimeService(const TimeService&) = delete;
    TimeService& operator=(const TimeService&) = delete;

    // The current time, in UTC.
    Kivo::DateTime currentTime() const;
    // Schedules a wake-up call and returns at once; a time already past
    // comes due at once. Kivo::PoolOverflowException when the calling peer
    // has too many calls pending.
    void wakeMeUp(const Kivo::DateTime& time, const std::string& message);

    // How many calls the peer (address and port) has pending.
    std::size_t pendingCalls(const std::string& peer) const;
    // How many calls the peers of the host have pending together.
    std::size_t hostPendingCalls(const std::string& host) const;

    // Fired on the timer's thread, with the wake-up task as sender.
    Kivo::BasicEvent<const std::string> wakeUp;

private:
    friend class WakeUpTask;

    // The peer whose request the calling thread serves ("" for none).
    static Caller callingPeer();
    // A task of the caller has come due.
    void callDue(const Caller& caller);

    mutable Kivo::FastMutex _mutex;
    // Pending calls by peer, and by host.
    std::map<std::string, std::size_t> _pending;
    std::map<std::string, std::size_t> _hostPending;
    // Last, so it is destroyed first: its thread may still be running a
    // task that counts down _pending or fires wakeUp.
    Kivo::Util::Timer _timer;
};

} // namespace Services

#endif
