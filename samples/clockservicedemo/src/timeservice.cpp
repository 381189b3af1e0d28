/*
 * Counts pending wake-up calls per peer and per host while a timer runs them. wakeMeUp checks and
 * raises both counts under _mutex, then hands a WakeUpTask to the timer; the task, once run,
 * lowers them through callDue and fires wakeUp.
 */
#include "services/timeservice.h"

#include "kivo/autoptr.h"
#include "kivo/drovik/tcp/servertransport.h"
#include "kivo/exception.h"
#include "services/wakeuptask.h"

namespace Services
{

TimeService::TimeService() = default;

TimeService::~TimeService() = default;

Kivo::DateTime TimeService::currentTime() const
{
    return Kivo::DateTime();
}

namespace
{

std::size_t countOf(const std::map<std::string, std::size_t>& counts, const std::string& key)
{
    // find, unlike operator[], adds no entry for a key that is only asked about.
    auto it = counts.find(key);
    return it == counts.end() ? 0 : it->second;
}

void countDown(std::map<std::string, std::size_t>& counts, const std::string& key)
{
    auto it = counts.find(key);
    // An entry goes when its count reaches zero, so the maps hold only peers and hosts with calls
    // pending.
    if (it != counts.end() && --it->second == 0)
        counts.erase(it);
}

} // namespace

void TimeService::wakeMeUp(const Kivo::DateTime& time, const std::string& message)
{
    const Caller caller = callingPeer();
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        const std::string& named = caller.peer.empty() ? std::string("this process") : caller.peer;
        // With 99 pending a call is accepted and makes 100; the next one is refused. Both bounds
        // are checked before either count changes, so a refusal leaves nothing to undo.
        if (countOf(_pending, caller.peer) >= MAX_PENDING_PER_PEER)
            throw Kivo::PoolOverflowException("too many pending wake-up calls from", named);
        if (countOf(_hostPending, caller.host) >= MAX_PENDING_PER_HOST)
            throw Kivo::PoolOverflowException("too many pending wake-up calls from the host of", named);
        ++_pending[caller.peer];
        ++_hostPending[caller.host];
    }
    try
    {
        // Scheduled after counting, because a call already due may run on the timer's thread at
        // once and count itself down. The lock is released by now, as callDue takes it.
        Kivo::AutoPtr<WakeUpTask> pTask = new WakeUpTask(*this, message, caller);
        _timer.schedule(pTask, time.timestamp());
    }
    catch (...)
    {
        // No task will run for this call, so its place is given back here.
        callDue(caller);
        throw;
    }
}

std::size_t TimeService::pendingCalls(const std::string& peer) const
{
    Kivo::FastMutex::ScopedLock lock(_mutex);
    return countOf(_pending, peer);
}

std::size_t TimeService::hostPendingCalls(const std::string& host) const
{
    Kivo::FastMutex::ScopedLock lock(_mutex);
    return countOf(_hostPending, host);
}

TimeService::Caller TimeService::callingPeer()
{
    const Kivo::Drovik::TCP::ServerTransport* pTransport = Kivo::Drovik::TCP::ServerTransport::current();
    if (!pTransport)
        return Caller();
    return Caller{pTransport->clientAddress().toString(), pTransport->clientAddress().host().toString()};
}

void TimeService::callDue(const Caller& caller)
{
    Kivo::FastMutex::ScopedLock lock(_mutex);
    countDown(_pending, caller.peer);
    countDown(_hostPending, caller.host);
}

} // namespace Services
