#ifndef KIVO_UPNP_GENA_NOTIFICATIONDELIVERY_H
#define KIVO_UPNP_GENA_NOTIFICATIONDELIVERY_H

#include "callbackconnection.h"

#include "kivo/deadline.h"
#include "kivo/logger.h"
#include "kivo/monotonicclock.h"
#include "kivo/timespan.h"
#include "kivo/types.h"
#include "kivo/uri.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

// One subscriber's queue of notifications. Everything but the connection
// is guarded by the delivery's mutex; the connection is used only by the
// worker that has taken the outbox (scheduled), one at a time.
class NotificationOutbox
{
public:
    struct Notification
    {
        std::string sid;
        Kivo::UInt32 sequence;
        std::string body;
    };

    // callbacks in the order they are tried, at least one.
    NotificationOutbox(const std::vector<Kivo::URI>& callbacks, const CallbackConnection::Limits& limits)
        : callback(callbacks.at(0))
    {
        for (const Kivo::URI& uri : callbacks)
            connections.push_back(std::make_unique<CallbackConnection>(uri, limits));
    }

    // The first callback URL, which names the subscriber in messages.
    const Kivo::URI callback;
    std::deque<Notification> pending;
    bool held = false;
    bool closed = false;
    bool scheduled = false;
    // Deliveries failed in a row; at the settings' failure limit the
    // subscriber is given up (abandoned, and closed). While it is not 0 the
    // outbox is suspect and waits in the suspects' line.
    std::size_t failures = 0;
    bool abandoned = false;
    // One per callback URL, in order.
    std::vector<std::unique_ptr<CallbackConnection>> connections;
};

// Sends event notifications on threads of its own, so that whoever fires an
// event (typically an action on an HTTP server thread) never waits for a
// subscriber: the action's answer goes out first, and a slow or dead
// subscriber costs only its own queue. Each subscriber has an outbox, a
// bounded FIFO queue served by at most one worker at a time, so its
// notifications arrive in the order they were queued. Workers, started on
// need up to a bound, serve all outboxes in turn; they never come from a
// shared pool, so delivery never depends on a free thread elsewhere. Every
// delivery is bounded (a short connect time-out, the answer under a
// deadline and a size bound), and outboxes whose last delivery failed wait
// in a line of their own that only part of the workers serve, so healthy
// subscribers always find a worker. A notification that certainly did not
// leave is tried again after a pause, behind the others; one that may have
// reached the subscriber is never sent twice. A subscriber whose
// deliveries keep failing is given up, as a device may cancel a
// subscription it cannot deliver to. Delayed work (an outbox's release,
// a retry) is let go on time by a thread of its own, whatever the workers
// are doing.
class NotificationDelivery
{
public:
    // Delivery settings of the outboxes made afterwards.
    struct Settings
    {
        // How each notification goes over its subscriber's connection.
        CallbackConnection::Limits connection;
        // Pending notifications per subscriber; more are dropped (and the
        // gap in SEQ tells the subscriber to subscribe again).
        std::size_t queueCapacity = 64;
        // Workers in all; at most a quarter of them (and at least one)
        // serve suspect outboxes at a time.
        std::size_t maxWorkers = 64;
        // Failed deliveries in a row after which a subscriber is given up,
        // and the pause before a failed notification is tried again. A
        // subscriber that refuses connections is thus dropped within about
        // 5 s, one that lets them time out within twice the time-out plus
        // the pause.
        std::size_t failureLimit = 2;
        Kivo::Timespan retryDelay{5, 0};
        // How long a released outbox still waits before its first
        // notification goes out. The answer to a SUBSCRIBE and the initial
        // event travel over different connections, and a subscriber that
        // reads the event first cannot match its SID: some control points
        // then lose the event (and resubscribe at the next one). The pause
        // lets the subscriber take in its answer first.
        Kivo::Timespan releaseDelay{0, 200000};
    };

    explicit NotificationDelivery(const Settings& settings);
    // Stops the workers after the notification each is sending.
    ~NotificationDelivery();

    NotificationDelivery(const NotificationDelivery&) = delete;
    NotificationDelivery& operator=(const NotificationDelivery&) = delete;

    const Settings& settings() const { return _settings; }

    // An outbox for the callback URLs (http URLs already checked), tried in
    // order for each notification until one takes it (UPnP Device
    // Architecture 1.1, 4.1.2).
    std::shared_ptr<NotificationOutbox> createOutbox(const std::vector<Kivo::URI>& callbacks);

    // Queues a notification; false when the outbox is full or closed.
    bool post(const std::shared_ptr<NotificationOutbox>& pOutbox, const std::string& sid,
              Kivo::UInt32 sequence, std::string body);
    // While held, an outbox keeps what is queued; release lets it go out
    // after the settings' release delay.
    void hold(const std::shared_ptr<NotificationOutbox>& pOutbox);
    void release(const std::shared_ptr<NotificationOutbox>& pOutbox);
    // Drops what is pending; nothing more is accepted.
    void close(const std::shared_ptr<NotificationOutbox>& pOutbox);
    // The subscriber has been given up after failed deliveries.
    bool abandoned(const std::shared_ptr<NotificationOutbox>& pOutbox);
    // The last delivery to the subscriber failed, or it has been given up.
    bool failing(const std::shared_ptr<NotificationOutbox>& pOutbox);

private:
    void schedule(const std::shared_ptr<NotificationOutbox>& pOutbox);
    void startWorker();
    // Whether a worker may take an outbox now: a healthy one, or a suspect
    // one while fewer than the suspects' share are busy with suspects.
    bool workReady() const;
    std::size_t suspectWorkers() const;
    // Lets go the outboxes whose release or retry delay has passed.
    void releaseDue(Kivo::MonotonicClock::TimeVal now);
    // Queues the outbox again once the delay has passed.
    void scheduleAfter(const std::shared_ptr<NotificationOutbox>& pOutbox, const Kivo::Timespan& delay);
    // The body of the thread that lets delayed outboxes go on time.
    void keepTime();
    void work();
    // Takes the outcome of one delivery into the outbox's state; the caller
    // holds _mutex.
    void settle(const std::shared_ptr<NotificationOutbox>& pOutbox,
                NotificationOutbox::Notification& notification, CallbackConnection::Outcome outcome);
    // One attempt over the outbox's connections, the next callback URL
    // tried while a notification certainly did not leave or was refused;
    // logs what went wrong.
    CallbackConnection::Outcome deliver(NotificationOutbox& outbox,
                                        const NotificationOutbox::Notification& notification);

    const Settings _settings;
    std::mutex _mutex;
    std::condition_variable _ready;
    std::deque<std::shared_ptr<NotificationOutbox>> _readyOutboxes;
    // Ready outboxes whose last delivery failed.
    std::deque<std::shared_ptr<NotificationOutbox>> _readySuspects;
    // Outboxes waiting out the release delay or a retry delay, earliest
    // first.
    std::multimap<Kivo::Deadline, std::shared_ptr<NotificationOutbox>> _delayed;
    std::condition_variable _delayChanged;
    std::thread _timeKeeper;
    std::vector<std::thread> _workers;
    std::size_t _idleWorkers;
    std::size_t _busyWithSuspects;
    bool _stopping;
    Kivo::Logger& _logger;
};

} // namespace GENA
} // namespace UPnP
} // namespace Kivo

#endif
