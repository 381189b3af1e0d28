/*
 * Subscribes to events of remote devices and keeps those subscriptions alive, and looks up the
 * local state providers. A subscription goes out as a SUBSCRIBE request; the SID in the answer
 * becomes the key of a table entry holding the subscriber and, for a finite timeout, a timer task
 * for its renewal. Renewals passed to queueRenewal run one after another on a separate worker.
 * _mutex guards the subscription and provider tables, while _subscribingMutex guards the count of
 * subscriptions still in the making, on which awaitSubscriber relies. Where both are needed,
 * _subscribingMutex is taken first.
 */
#include "kivo/upnp/gena/listener.h"
#include "kivo/drovik/uriutility.h"

#include "serialworker.h"
#include "subscriptionexchange.h"
#include "subscriptionrenewal.h"
#include "subscriptionrenewaltask.h"
#include "timeoutheader.h"

#include "kivo/deadline.h"
#include "kivo/exception.h"
#include "kivo/format.h"
#include "kivo/monotonicclock.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/numberformatter.h"
#include "kivo/scopedlock.h"
#include "kivo/upnp/gena/transport.h"
#include "kivo/uri.h"
#include "kivo/util/timer.h"

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

const std::string Listener::EMPTY;
const std::string Listener::HDR_CALLBACK = "CALLBACK";
const std::string Listener::HDR_TIMEOUT = "TIMEOUT";
const std::string Listener::SUBSCRIBE = "SUBSCRIBE";
const std::string Listener::UNSUBSCRIBE = "UNSUBSCRIBE";
const std::string Listener::TIMEOUT_SECOND = "Second-";
const std::string Listener::TIMEOUT_INFINITE = "Second-infinite";

namespace
{

std::string pathOf(const std::string& uri)
{
    return Kivo::URI(uri).getPath();
}

} // namespace

namespace
{

// Renewals waiting for the renewal thread; far more than one per
// subscription means the devices are not answering.
const std::size_t RENEWAL_QUEUE_CAPACITY = 256;

} // namespace

Listener::Listener(const std::string& endPoint, Kivo::Util::Timer& timer)
    : Kivo::Drovik::EventListener(endPoint), _timer(timer), _eventSubscriptionTimeout(1800),
      _maxEventSubscriptions(DEFAULT_MAX_EVENT_SUBSCRIPTIONS),
      _maxEventSubscriptionsPerHost(DEFAULT_MAX_EVENT_SUBSCRIPTIONS_PER_HOST),
      _maxEventSubscriptionTimeout(DEFAULT_MAX_EVENT_SUBSCRIPTION_TIMEOUT), _subscribing(0),
      _logger(Kivo::Logger::get("UPnP.GENA.Listener")), _pRenewals(new SerialWorker(RENEWAL_QUEUE_CAPACITY))
{
}

// Cancels the renewal tasks first, so the timer hands over no further work, and then drops the
// worker. That happens outside the block, so _mutex is not held while the worker is destroyed, and
// before the other members go, since its jobs use this listener.
Listener::~Listener()
{
    {
        Kivo::ScopedLock<Kivo::FastMutex> lock(_mutex);
        for (auto& entry : _subscriptions)
        {
            if (entry.second.second)
                entry.second.second->cancel();
        }
    }
    _pRenewals.reset();
}

// The job holds its own reference to the subscriber and copies of the SID and timeout, so it does
// not depend on the table entry still being there when its turn comes. A full queue is reported in
// the same way as a failed renewal, through subscriptionRenewalFailed.
void Listener::queueRenewal(Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> pSubscriber, const std::string& sid,
                            int timeout)
{
    const bool queued = _pRenewals->post(
        [this, pSubscriber, sid, timeout]
        {
            SubscriptionRenewal renewal(*this, pSubscriber, sid, timeout);
            renewal.run();
        });
    if (!queued)
    {
        _logger.error(Kivo::format("Event subscription renewal could not be queued (URI=%s, SID=%s)",
                                   pSubscriber->uri(), sid));
        subscriptionRenewalFailed.notify(this, pSubscriber->uri());
    }
}

void Listener::start() {}

void Listener::stop() {}

const std::string& Listener::protocol() const
{
    return Transport::PROTOCOL;
}

// The object id goes before the type id in the call, the reverse of this method's own parameters.
std::string Listener::createURI(const std::string& typeId, const std::string& objectId)
{
    return "http://" + endPoint() + Kivo::Drovik::URIUtility::createURIPath(objectId, typeId, protocol());
}

// Event sources are found by the URI createURI gives them, in the broker's
// own table: no other URI reaches them directly.
bool Listener::handlesURI(const std::string&)
{
    return false;
}

// The broker keeps the objects and their event dispatchers: this listener
// holds nothing per object.
void Listener::registerObject(Kivo::AutoPtr<Kivo::Drovik::RemoteObject>,
                              Kivo::AutoPtr<Kivo::Drovik::Skeleton>)
{
}

void Listener::unregisterObject(Kivo::AutoPtr<Kivo::Drovik::RemoteObject>) {}

namespace
{

// Counts a subscription in the making for as long as it lives.
class Subscribing
{
public:
    Subscribing(std::mutex& mutex, std::condition_variable& done, int& count)
        : _mutex(mutex), _done(done), _count(count)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        ++_count;
    }
    // Runs on every way out of subscribeToEvents, exceptions included, so a failed subscription
    // does not keep waiters until their deadline. The count drops under the mutex, and the waiters
    // are woken after it is free.
    ~Subscribing()
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            --_count;
        }
        _done.notify_all();
    }
    // A copy would lower the count a second time without having raised it.
    Subscribing(const Subscribing&) = delete;
    Subscribing& operator=(const Subscribing&) = delete;

private:
    std::mutex& _mutex;
    std::condition_variable& _done;
    int& _count;
};

} // namespace

// Throws on any failure and then leaves no table entry. No lock is held during the HTTP exchange,
// so a slow device does not block the other methods.
void Listener::subscribeToEvents(Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> pSubscriber)
{
    // Counted before the request leaves, because the device may send its first event before the
    // answer with the SID has been handled here.
    const Subscribing subscribing(_subscribingMutex, _subscribingDone, _subscribing);
    const int requested = _eventSubscriptionTimeout;
    Kivo::Net::HTTPRequest request(SUBSCRIBE, "/", Kivo::Net::HTTPMessage::HTTP_1_1);
    request.set(HDR_CALLBACK, "<http://" + endPoint() + "/" + protocol() + ">");
    // A setting of 1800 asks for "Second-1800"; 0 or a negative value asks for "Second-infinite".
    request.set(HDR_TIMEOUT,
                requested < 1 ? TIMEOUT_INFINITE : TIMEOUT_SECOND + Kivo::NumberFormatter::format(requested));
    request.set(Transport::HDR_NT, Transport::UPNP_EVENT);
    const Kivo::Net::HTTPResponse response = exchangeSubscriptionRequest(pSubscriber->uri(), request);
    if (response.getStatus() != Kivo::Net::HTTPResponse::HTTP_OK)
        throw Kivo::IOException("HTTP error", response.getReason(), response.getStatus());
    if (!response.has(Transport::HDR_SID))
        throw Kivo::IOException("Missing SID header in subscription response");
    const std::string sid = response.get(Transport::HDR_SID);
    const std::string timeoutHeader = response.get(HDR_TIMEOUT, EMPTY);
    // The device's answer overrides the requested time. Without a TIMEOUT header the requested
    // value stands.
    int timeout = requested;
    if (!timeoutHeader.empty() && !parseTimeoutHeader(timeoutHeader, timeout))
        throw Kivo::IOException("Invalid TIMEOUT header in subscription response");

    // Declared after subscribing and so destroyed before it: the entry is in the table and _mutex
    // is free by the time the count drops. Taking _subscribingMutex with _mutex still held would
    // reverse the order used in awaitSubscriber and could deadlock.
    Kivo::ScopedLock<Kivo::FastMutex> lock(_mutex);
    if (_subscriptions.find(sid) != _subscriptions.end())
        throw Kivo::ExistsException("A subscription with the given SID already exists", sid);
    Subscription& entry = _subscriptions[sid];
    entry.first = pSubscriber;
    // A timeout of 0 or less means no expiry, so the entry keeps an empty task pointer; code that
    // cancels tasks has to test for it.
    if (timeout > 0)
    {
        entry.second = new SubscriptionRenewalTask(*this, pSubscriber, sid, timeout);
        // Three quarters of the timeout, in milliseconds: 1800 s give 1,350,000 ms, a renewal
        // every 22.5 minutes with 7.5 minutes left before expiry.
        const long period = static_cast<long>(timeout) * 750;
        _timer.schedule(entry.second, period, period);
    }
}

// Removes the entry before telling the device, so the subscription is gone here even if the
// request fails. An error status is only logged, whereas an exception from the exchange reaches
// the caller.
void Listener::unsubscribeFromEvents(Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> pSubscriber)
{
    std::string sid;
    bool found = false;
    {
        Kivo::ScopedLock<Kivo::FastMutex> lock(_mutex);
        for (auto it = _subscriptions.begin(); it != _subscriptions.end(); ++it)
        {
            // Compares object identity, not URIs. A subscriber object entered under two SIDs loses
            // one of them per call.
            if (it->second.first.get() == pSubscriber.get())
            {
                sid = it->first;
                if (it->second.second)
                    it->second.second->cancel();
                _subscriptions.erase(it);
                found = true;
                break;
            }
        }
    }
    if (!found)
        throw Kivo::NotFoundException("Unknown subscriber");
    Kivo::Net::HTTPRequest request(UNSUBSCRIBE, "/", Kivo::Net::HTTPMessage::HTTP_1_1);
    request.set(Transport::HDR_SID, sid);
    const Kivo::Net::HTTPResponse response = exchangeSubscriptionRequest(pSubscriber->uri(), request);
    if (response.getStatus() != Kivo::Net::HTTPResponse::HTTP_OK)
        _logger.warning(Kivo::format("Unsubscribe (SID: %s) failed: %d %s", sid,
                                     static_cast<int>(response.getStatus()), response.getReason()));
}

// A second provider for the same path replaces the first. The table holds a plain pointer and does
// not delete it, so the provider must be unregistered before it is destroyed.
void Listener::registerStateProvider(const std::string& uri, StateProvider* pProvider)
{
    const std::string path = pathOf(uri);
    Kivo::ScopedLock<Kivo::FastMutex> lock(_mutex);
    _stateProviders[path] = pProvider;
}

void Listener::unregisterStateProvider(const std::string& uri)
{
    const std::string path = pathOf(uri);
    Kivo::ScopedLock<Kivo::FastMutex> lock(_mutex);
    _stateProviders.erase(path);
}

// Returns null for an unknown path. The pointer is used after the lock is gone, so the provider
// has to live at least as long as that use.
StateProvider* Listener::findStateProvider(const std::string& uri)
{
    const std::string path = pathOf(uri);
    Kivo::ScopedLock<Kivo::FastMutex> lock(_mutex);
    auto it = _stateProviders.find(path);
    return it == _stateProviders.end() ? nullptr : it->second;
}

Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> Listener::findSubscriber(const std::string& sid)
{
    Kivo::ScopedLock<Kivo::FastMutex> lock(_mutex);
    auto it = _subscriptions.find(sid);
    if (it == _subscriptions.end())
        return Kivo::AutoPtr<Kivo::Drovik::EventSubscriber>();
    return it->second.first;
}

// Finds the subscriber for a SID that may belong to a subscription still being made. It returns
// null at once if none is in the making, since waiting could then bring nothing.
Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> Listener::awaitSubscriber(const std::string& sid,
                                                                       long milliseconds)
{
    // 0 looks once and does not wait.
    const Kivo::Deadline deadline =
        Kivo::Deadline::within(Kivo::Timespan(Kivo::Timespan::TimeDiff(milliseconds) * 1000));
    // Held from the lookup until the wait begins. A subscription cannot finish in between, as
    // lowering the count needs this mutex, so its wake-up is not missed.
    std::unique_lock<std::mutex> lock(_subscribingMutex);
    for (;;)
    {
        Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> pSubscriber = findSubscriber(sid);
        if (pSubscriber || _subscribing == 0)
            return pSubscriber;
        // A wake-up may come from another subscription, hence the loop. At the deadline one last
        // look catches an entry made just before it.
        if (_subscribingDone.wait_until(lock, deadline.timePoint()) == std::cv_status::timeout)
            return findSubscriber(sid);
    }
}

// Applies to later calls of subscribeToEvents; existing subscriptions keep the period their task
// was scheduled with.
void Listener::setEventSubscriptionTimeout(int seconds)
{
    _eventSubscriptionTimeout = seconds;
}

int Listener::getEventSubscriptionTimeout() const
{
    return _eventSubscriptionTimeout;
}

// subscribeToEvents does not consult this limit or the two that follow.
void Listener::setMaxEventSubscriptions(std::size_t count)
{
    _maxEventSubscriptions = count;
}

std::size_t Listener::getMaxEventSubscriptions() const
{
    return _maxEventSubscriptions;
}

void Listener::setMaxEventSubscriptionsPerHost(std::size_t count)
{
    _maxEventSubscriptionsPerHost = count;
}

std::size_t Listener::getMaxEventSubscriptionsPerHost() const
{
    return _maxEventSubscriptionsPerHost;
}

void Listener::setMaxEventSubscriptionTimeout(int seconds)
{
    _maxEventSubscriptionTimeout = seconds;
}

int Listener::getMaxEventSubscriptionTimeout() const
{
    return _maxEventSubscriptionTimeout;
}

} // namespace GENA
} // namespace UPnP
} // namespace Kivo
