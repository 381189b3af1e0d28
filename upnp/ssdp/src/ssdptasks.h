#ifndef KIVO_UPNP_SSDP_SSDPTASKS_H
#define KIVO_UPNP_SSDP_SSDPTASKS_H

#include "kivo/net/socketaddress.h"
#include "kivo/upnp/ssdp/advertisement.h"
#include "kivo/upnp/ssdp/ssdpresponder.h"
#include "kivo/util/timertask.h"
#include "searchanswerlimiter.h"

#include <memory>
#include <mutex>
#include <string>

namespace Kivo
{
namespace UPnP
{
namespace SSDP
{

// Tells a responder's tasks whether the responder still exists. A task runs
// with the mutex held, so the responder's destructor, which clears alive
// under it, waits for the task running and keeps every later one from
// touching the responder.
struct SSDPTaskLifeline
{
    std::mutex mutex;
    bool alive = true;
};

// The timer tasks of a responder: every message it sends and every event it
// fires runs as one of these on the responder's timer, which may be shared
// and outlive the responder: a task still queued when the responder goes
// does nothing.
class SSDPTask : public Util::TimerTask
{
public:
    explicit SSDPTask(SSDPResponder& responder) : _responder(responder), _pLifeline(responder._pLifeline) {}

    void run() final
    {
        std::lock_guard<std::mutex> lock(_pLifeline->mutex);
        if (_pLifeline->alive)
            perform();
    }

protected:
    virtual void perform() = 0;

    SSDPResponder& _responder;

private:
    std::shared_ptr<SSDPTaskLifeline> _pLifeline;
};

class AdvertisementTask : public SSDPTask
{
public:
    AdvertisementTask(SSDPResponder& responder, Advertisement::Ptr pAdvertisement)
        : SSDPTask(responder), _pAdvertisement(pAdvertisement)
    {
    }

protected:
    Advertisement::Ptr _pAdvertisement;
};

class SendAliveTask : public AdvertisementTask
{
public:
    using AdvertisementTask::AdvertisementTask;

    void perform() override
    {
        _responder.sendAliveMessage(_pAdvertisement);
        _pAdvertisement->renew();
    }
};

class SendByeByeTask : public AdvertisementTask
{
public:
    using AdvertisementTask::AdvertisementTask;

    void perform() override { _responder.sendByeByeMessage(_pAdvertisement); }
};

class SendSearchResponseTask : public AdvertisementTask
{
public:
    // Counts as a pending answer of the responder's limiter until it ends.
    SendSearchResponseTask(SSDPResponder& responder, Advertisement::Ptr pAdvertisement,
                           const std::string& searchTarget, const Net::SocketAddress& address)
        : AdvertisementTask(responder, pAdvertisement), _searchTarget(searchTarget), _address(address),
          _pLimiter(responder._pSearchLimiter)
    {
    }

    ~SendSearchResponseTask() override { _pLimiter->answerDone(); }

    void perform() override { _responder.sendSearchResponse(_pAdvertisement, _searchTarget, _address); }

private:
    std::string _searchTarget;
    Net::SocketAddress _address;
    std::shared_ptr<SearchAnswerLimiter> _pLimiter;
};

class NotifyAdvertisementSeenTask : public AdvertisementTask
{
public:
    using AdvertisementTask::AdvertisementTask;

    void perform() override { _responder.advertisementSeen.notify(&_responder, _pAdvertisement); }
};

class SendSearchRequestTask : public SSDPTask
{
public:
    SendSearchRequestTask(SSDPResponder& responder, const std::string& searchTarget)
        : SSDPTask(responder), _searchTarget(searchTarget)
    {
    }

    void perform() override { _responder.sendSearchRequest(_searchTarget); }

private:
    std::string _searchTarget;
};

class LocalSearchTask : public SSDPTask
{
public:
    // Made only for a search the responder's limiter has admitted; counts
    // as pending there until it ends.
    LocalSearchTask(SSDPResponder& responder, const std::string& searchTarget, int mx,
                    const Net::SocketAddress& sender)
        : SSDPTask(responder), _searchTarget(searchTarget), _mx(mx), _sender(sender),
          _pLimiter(responder._pSearchLimiter)
    {
    }

    ~LocalSearchTask() override { _pLimiter->searchDone(); }

    void perform() override { _responder.searchLocal(_searchTarget, _mx, _sender); }

private:
    std::string _searchTarget;
    int _mx;
    Net::SocketAddress _sender;
    std::shared_ptr<SearchAnswerLimiter> _pLimiter;
};

class NotifyAdvertisementGoneTask : public SSDPTask
{
public:
    NotifyAdvertisementGoneTask(SSDPResponder& responder, const std::string& usn)
        : SSDPTask(responder), _usn(usn)
    {
    }

    void perform() override { _responder.advertisementGone.notify(&_responder, _usn); }

private:
    std::string _usn;
};

} // namespace SSDP
} // namespace UPnP
} // namespace Kivo

#endif
