#ifndef KIVO_DROVIK_TCP_LISTENER_H
#define KIVO_DROVIK_TCP_LISTENER_H

#include "kivo/drovik/eventlistener.h"
#include "kivo/drovik/eventsubscriber.h"
#include "kivo/drovik/tcp/timer.h"
#include "kivo/drovik/tcp/timertask.h"
#include "kivo/mutex.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/tcpserver.h"
#include "kivo/net/tcpserverparams.h"
#include "kivo/sharedptr.h"
#include "kivo/threadpool.h"
#include "kivo/timespan.h"
#include "kivo/uri.h"

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

class ConnectionManager;
class MessageFrameHandler;

// The server end of the binary TCP protocol and its event listener. With an
// address it accepts connections through a TCP server and serves each
// incoming request on the thread that read it (a request that arrives in one
// frame) or on a thread of the connection manager's pool, without holding
// up the connection's other requests; without one it only receives events
// for the subscriptions it makes. Accepted connections run on a thread pool
// that only the listeners of this protocol use (connectionThreadPool) while
// frames come; idle, they wait for their peer's next bytes without a thread,
// so idle or silent peers take no threads, and each is closed after the
// listener's handshake and idle time-outs, or when the listener stops. Objects are named "drovik.tcp://" (or
// "drovik.tcps://" on a secure socket) + end point + "/tcp/" + type + "/" +
// object. The listener and its server hold each other until stop.
class Listener : public Kivo::Drovik::EventListener
{
public:
    using Ptr = Kivo::AutoPtr<Listener>;

    // A subscription to a remote object's events, renewed from the
    // listener's timer every half event subscription time-out.
    class EventSubscription : public TimerTask
    {
    public:
        using Ptr = Kivo::AutoPtr<EventSubscription>;

        // Takes the connection to the object's server at once; its local
        // address and the subscription number make the subscriber URI.
        EventSubscription(Listener& listener, const std::string& uri, UInt32 number);

        // The subscriber URI's path, query and fragment without the "/".
        const std::string& path() const { return _path; }
        const std::string& subscriberURI() const { return _subscriberURI; }
        // Sends one subscription frame (a cancellation once cancelled).
        void run() override;

    protected:
        ~EventSubscription() override;

    private:
        Listener& _listener;
        Kivo::URI _uri;
        std::string _subscriberURI;
        std::string _path;
    };

    // A listener without a server, for receiving events.
    explicit Listener(ConnectionManager& connectionManager = defaultConnectionManager());
    Listener(const std::string& endPoint, ConnectionManager& connectionManager = defaultConnectionManager());
    Listener(const std::string& endPoint, const Kivo::Net::ServerSocket& socket,
             Kivo::Net::TCPServerParams::Ptr pParams,
             ConnectionManager& connectionManager = defaultConnectionManager());
    Listener(const std::string& endPoint, Kivo::Net::TCPServerParams::Ptr pParams,
             ConnectionManager& connectionManager = defaultConnectionManager());

    void start() override;
    // Stops and releases the server, and lets go of the pending starts (on
    // the caller's thread, once a running sweep of them has ended); a
    // stopped listener does not start again.
    void stop() override;
    const std::string& protocol() const override;
    std::string createURI(const std::string& typeId, const std::string& objectId) override;
    // Always false: a TCP object is reached through a proxy, also locally.
    bool handlesURI(const std::string& uri) override;
    void registerObject(Kivo::AutoPtr<RemoteObject> pRemoteObject,
                        Kivo::AutoPtr<Skeleton> pSkeleton) override;
    void unregisterObject(Kivo::AutoPtr<RemoteObject> pRemoteObject) override;
    void subscribeToEvents(Kivo::AutoPtr<EventSubscriber> pEventSubscriber) override;
    void unsubscribeFromEvents(Kivo::AutoPtr<EventSubscriber> pEventSubscriber) override;

    ConnectionManager& connectionManager() { return _connectionManager; }
    // The longest wait for each further frame of an incoming message.
    Kivo::Timespan getTimeout() const;
    void setTimeout(const Kivo::Timespan& timeout);
    // How long an accepted connection may take to send its whole HELO
    // frame: 2 seconds unless set.
    Kivo::Timespan getHandshakeTimeout() const;
    void setHandshakeTimeout(const Kivo::Timespan& timeout);
    // How long an accepted connection may stay without traffic before it is
    // closed; until set, the connection manager's idle time-out. 0 never
    // closes for idleness. Applies to connections accepted afterwards.
    Kivo::Timespan getIdleTimeout() const;
    void setIdleTimeout(const Kivo::Timespan& timeout);
    // While other connections wait for a connection thread, an accepted
    // connection that still holds one (one that cannot wait without it: on a
    // secure socket, or while its reading is with another thread) without
    // traffic and without a message in progress for this long makes room: 1
    // second unless set. Applies to connections accepted afterwards.
    Kivo::Timespan getGiveWayTimeout() const;
    void setGiveWayTimeout(const Kivo::Timespan& timeout);
    // The pool on which the listeners' servers run their connections:
    // "Drovik.TCP", at most CONNECTION_THREADS threads, shared by the
    // listeners of this protocol only.
    static Kivo::ThreadPool& connectionThreadPool();

    static const int CONNECTION_THREADS = 128;

    // The lifetime granted to and asked for by event subscriptions.
    Kivo::Timespan getEventSubscriptionTimeout() const;
    void setEventSubscriptionTimeout(const Kivo::Timespan& timeout);
    // The subscriber of the subscription with that path, or null.
    Kivo::AutoPtr<EventSubscriber> findEventSubscriber(const std::string& path);

    // The most bytes an incoming message may have, a compressed one once
    // inflated; a message past it is refused and its connection closed.
    // DEFAULT_MAX_MESSAGE_SIZE unless set. No string of a message may be
    // longer either.
    std::streamsize getMaxMessageSize() const;
    void setMaxMessageSize(std::streamsize size);
    static constexpr std::streamsize DEFAULT_MAX_MESSAGE_SIZE = 64 * 1024 * 1024;

    // How many event subscriptions one accepted connection may hold with
    // one object: DEFAULT_MAX_SUBSCRIPTIONS unless set. A subscription frame
    // past it is refused (and logged); those held are still renewed.
    std::size_t getMaxSubscriptionsPerConnection() const;
    void setMaxSubscriptionsPerConnection(std::size_t max);
    static const std::size_t DEFAULT_MAX_SUBSCRIPTIONS = 256;
    // The object's dispatcher holds subscriptions taken here: the timer
    // drops them once they expire (every EXPIRY_SWEEP_MS), whether or not
    // an event is ever sent.
    void watchSubscriptions(const std::string& objectURI);
    static const Int32 EXPIRY_SWEEP_MS = 1000;
    // The timer tries the handler's pending start again every
    // PENDING_START_SWEEP_MS until it has none (MessageFrameHandler::
    // retryPendingStart); the timer runs that sweep only while starts are
    // pending. Meanwhile the handler and the listener hold each other, until
    // stop, which lets go of them. A stopped listener takes no more.
    void retryStartLater(Kivo::AutoPtr<MessageFrameHandler> pHandler);
    static const Int32 PENDING_START_SWEEP_MS = 10;

protected:
    ~Listener() override;

private:
    class ExpirySweep;
    class PendingStartSweep;

    static ConnectionManager& defaultConnectionManager();
    // Drops the expired subscriptions of the watched objects; an object
    // without subscriptions (or gone) is no longer watched.
    void dropExpiredSubscriptions();
    void createServer(const Kivo::Net::ServerSocket& socket, Kivo::Net::TCPServerParams::Ptr pParams);
    // One round of retryStartLater's tries.
    void retryPendingStarts();

    using SubscriptionMap = std::map<Kivo::AutoPtr<EventSubscriber>, EventSubscription::Ptr>;

    ConnectionManager& _connectionManager;
    std::atomic<Kivo::Timespan::TimeDiff> _timeout;
    std::atomic<Kivo::Timespan::TimeDiff> _eventSubscriptionTimeout;
    std::atomic<Kivo::Timespan::TimeDiff> _handshakeTimeout;
    // Negative until set: the connection manager's then applies.
    std::atomic<Kivo::Timespan::TimeDiff> _idleTimeout;
    std::atomic<Kivo::Timespan::TimeDiff> _giveWayTimeout{Kivo::Timespan::SECONDS};
    bool _secure;
    Kivo::SharedPtr<Kivo::Net::TCPServer> _pServer;
    SubscriptionMap _eventSubscriptions;
    UInt32 _nextSubscription;
    std::atomic<std::size_t> _maxSubscriptions{DEFAULT_MAX_SUBSCRIPTIONS};
    std::atomic<std::streamsize> _maxMessageSize{DEFAULT_MAX_MESSAGE_SIZE};
    // The URIs of the objects whose subscriptions the timer watches.
    std::set<std::string> _watchedObjects;
    Kivo::FastMutex _watchedMutex;
    // The handlers whose start is pending, and the timer's task that tries
    // them while there are any. The sweep lets go of no handler: one started
    // goes to _startedHandlers, dropped by the next retryStartLater or by
    // stop, on their callers' threads. So the timer's thread never holds
    // the listener's last reference, and never runs its destructor, which
    // waits for that thread.
    std::vector<Kivo::AutoPtr<MessageFrameHandler>> _pendingStarts;
    std::vector<Kivo::AutoPtr<MessageFrameHandler>> _startedHandlers;
    Kivo::AutoPtr<TimerTask> _pPendingStartSweep;
    bool _pendingStopped = false;
    Kivo::FastMutex _pendingMutex;
    // Held by a running sweep of the pending starts; stop waits for it.
    Kivo::FastMutex _sweepMutex;
    Timer _timer;
    Kivo::FastMutex _mutex;
    Kivo::FastMutex _serverMutex;
};

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
