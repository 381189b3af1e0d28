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

void TimeService::wakeMeUp(const Kivo::DateTime& time, const std::string& message)
{
    const std::string peer = callingPeer();
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        std::size_t& pending = _pending[peer];
        if (pending >= MAX_PENDING_PER_PEER)
            throw Kivo::PoolOverflowException("too many pending wake-up calls from",
                                              peer.empty() ? "this process" : peer);
        ++pending;
    }
    try
    {
        Kivo::AutoPtr<WakeUpTask> pTask = new WakeUpTask(*this, message, peer);
        _timer.schedule(pTask, time.timestamp());
    }
    catch (...)
    {
        callDue(peer);
        throw;
    }
}

std::size_t TimeService::pendingCalls(const std::string& peer) const
{
    Kivo::FastMutex::ScopedLock lock(_mutex);
    auto it = _pending.find(peer);
    return it == _pending.end() ? 0 : it->second;
}

std::string TimeService::callingPeer()
{
    const Kivo::Drovik::TCP::ServerTransport* pTransport = Kivo::Drovik::TCP::ServerTransport::current();
    return pTransport ? pTransport->clientAddress().host().toString() : std::string();
}

void TimeService::callDue(const std::string& peer)
{
    Kivo::FastMutex::ScopedLock lock(_mutex);
    auto it = _pending.find(peer);
    if (it != _pending.end() && --it->second == 0)
        _pending.erase(it);
}

} // namespace Services
