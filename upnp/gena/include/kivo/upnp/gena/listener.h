#ifndef KIVO_UPNP_GENA_LISTENER_H
#define KIVO_UPNP_GENA_LISTENER_H

#include "kivo/autoptr.h"
#include "kivo/basicevent.h"
#include "kivo/drovik/eventlistener.h"
#include "kivo/drovik/eventsubscriber.h"
#include "kivo/logger.h"
#include "kivo/mutex.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace Kivo
{
namespace Util
{
class Timer;
}

namespace UPnP
{
namespace GENA
{

class SerialWorker;
class StateProvider;
class SubscriptionRenewalTask;

// The event listener of UPnP eventing. On a control point it subscribes
// event subscribers to devices, renews the subscriptions from the given
// timer and re-subscribes when a device has forgotten one; on a device it
// holds the state providers of the initial events. It opens no socket:
// the application's HTTP server hands GENA requests to a RequestHandler,
// and the end point is that server's address as peers reach it.
class Listener : public Kivo::Drovik::EventListener
{
public:
    static const std::string EMPTY;
    static const std::string HDR_CALLBACK;
    static const std::string HDR_TIMEOUT;
    static const std::string SUBSCRIBE;
    static const std::string UNSUBSCRIBE;
    static const std::string TIMEOUT_SECOND;
    static const std::string TIMEOUT_INFINITE;

    // Each event's argument is the URI of the subscriber concerned.
    Kivo::BasicEvent<const std::string> subscriptionRenewed;
    // A renewal failed for a reason other than the device not knowing it.
    Kivo::BasicEvent<const std::string> subscriptionRenewalFailed;
    // The device had forgotten the subscription and re-subscribing failed.
    Kivo::BasicEvent<const std::string> subscriptionLost;

    // The timer must outlive every subscription made here.
    Listener(const std::string& endPoint, Kivo::Util::Timer& timer);

    void start() override;
    void stop() override;
    const std::string& protocol() const override;
    // "http://" + end point + "/upnp-eventing/" + typeId + "/" + objectId.
    std::string createURI(const std::string& typeId, const std::string& objectId) override;
    bool handlesURI(const std::string& uri) override;
    void registerObject(Kivo::AutoPtr<Kivo::Drovik::RemoteObject> pRemoteObject,
                        Kivo::AutoPtr<Kivo::Drovik::Skeleton> pSkeleton) override;
    void unregisterObject(Kivo::AutoPtr<Kivo::Drovik::RemoteObject> pRemoteObject) override;

    // Sends SUBSCRIBE to the subscriber's URI and keeps the granted SID,
    // scheduling renewals at three quarters of a finite granted time-out.
    // Throws on network failures, a status other than 200 (IOException
    // "HTTP error"), a missing SID or a bad TIMEOUT (IOException), and an
    // SID already held (ExistsException); nothing is kept then.
    void subscribeToEvents(Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> pSubscriber) override;
    // Forgets the subscription, then sends UNSUBSCRIBE; a refusal is only
    // logged. NotFoundException "Unknown subscriber" when none is held.
    void unsubscribeFromEvents(Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> pSubscriber) override;

    // Providers are keyed by the path of uri alone; not owned.
    void registerStateProvider(const std::string& uri, StateProvider* pProvider);
    void unregisterStateProvider(const std::string& uri);
    StateProvider* findStateProvider(const std::string& uri);

    // The subscriber of an SID held here, or null.
    Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> findSubscriber(const std::string& sid);
    // As findSubscriber, but while subscriptions are being made waits up to
    // milliseconds for the SID to arrive: a device may send the initial
    // event before its answer to SUBSCRIBE has been read here.
    Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> awaitSubscriber(const std::string& sid, long milliseconds);

    // Requested and default subscription duration; below 1 means infinite.
    void setEventSubscriptionTimeout(int seconds);
    int getEventSubscriptionTimeout() const;

    // The most live subscribers one event source of this device keeps
    // (DEFAULT_MAX_EVENT_SUBSCRIPTIONS unless set); a new subscription past
    // it is answered 503 and nothing is kept. Renewals are not counted.
    void setMaxEventSubscriptions(std::size_t count);
    std::size_t getMaxEventSubscriptions() const;

    static const std::size_t DEFAULT_MAX_EVENT_SUBSCRIPTIONS = 256;

    // The most live subscribers one event source keeps for subscriptions
    // made from one host address (DEFAULT_MAX_EVENT_SUBSCRIPTIONS_PER_HOST
    // unless set; 0 for no bound); a new subscription from a host past it
    // is answered 503. SUBSCRIBE comes over TCP, so the address is the
    // sender's own, and one host flooding a device with subscriptions whose
    // callbacks never answer cannot take the places other hosts need.
    void setMaxEventSubscriptionsPerHost(std::size_t count);
    std::size_t getMaxEventSubscriptionsPerHost() const;

    // A quarter of the default table: far more than the control points of
    // one host subscribe to one service, and three quarters stay free for
    // the others.
    static const std::size_t DEFAULT_MAX_EVENT_SUBSCRIPTIONS_PER_HOST = 64;

    // The longest subscription this device grants, in seconds
    // (DEFAULT_MAX_EVENT_SUBSCRIPTION_TIMEOUT unless set): a subscription or
    // renewal asking for more, or for an infinite one, is granted this, so a
    // subscriber that stops renewing ends and frees its place. Below 1 grants
    // what is asked, infinite included.
    void setMaxEventSubscriptionTimeout(int seconds);
    int getMaxEventSubscriptionTimeout() const;

    static const int DEFAULT_MAX_EVENT_SUBSCRIPTION_TIMEOUT = 1800;

protected:
    ~Listener() override;

private:
    // Runs the renewal on the listener's own renewal thread; a renewal that
    // cannot be queued is logged and reported through
    // subscriptionRenewalFailed.
    void queueRenewal(Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> pSubscriber, const std::string& sid,
                      int timeout);

    using Subscription =
        std::pair<Kivo::AutoPtr<Kivo::Drovik::EventSubscriber>, Kivo::AutoPtr<SubscriptionRenewalTask>>;

    std::map<std::string, Subscription> _subscriptions;
    std::map<std::string, StateProvider*> _stateProviders;
    Kivo::Util::Timer& _timer;
    // Read by renewal threads while the application may set it.
    std::atomic<int> _eventSubscriptionTimeout;
    std::atomic<std::size_t> _maxEventSubscriptions;
    std::atomic<std::size_t> _maxEventSubscriptionsPerHost;
    std::atomic<int> _maxEventSubscriptionTimeout;
    Kivo::FastMutex _mutex;
    // Subscriptions whose answer is awaited, and a signal when one ends.
    std::mutex _subscribingMutex;
    std::condition_variable _subscribingDone;
    int _subscribing;
    Kivo::Logger& _logger;
    // Declared last: stopped first, while everything a renewal uses lives.
    std::unique_ptr<SerialWorker> _pRenewals;

    friend class SubscriptionRenewalTask;
};

} // namespace GENA
} // namespace UPnP
} // namespace Kivo

#endif
