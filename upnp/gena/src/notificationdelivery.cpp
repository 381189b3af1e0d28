/*
 * Moves notifications from per-subscriber outboxes to the network through a small state machine
 * under one mutex. post appends to an outbox and schedule puts it in the healthy or the suspect
 * line; a worker takes one notification, sends it with the mutex released, and settle decides
 * whether the outbox is scheduled again, delayed or given up. Delayed outboxes sit in a list
 * ordered by time until keepTime passes them back to schedule. The scheduled flag stays set from
 * entering a line until settle, which keeps an outbox in one place at a time and its notifications
 * in order.
 */
#include "notificationdelivery.h"

#include "notifyrequest.h"

#include "kivo/exception.h"
#include "kivo/format.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"

#include <algorithm>
#include <sstream>

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

NotificationDelivery::NotificationDelivery(const Settings& settings)
    : _settings(settings), _idleWorkers(0), _busyWithSuspects(0), _stopping(false),
      _logger(Kivo::Logger::get("UPnP.GENA.NotificationDelivery"))
{
}

// Once _stopping is set under the mutex, neither schedule nor scheduleAfter starts a thread, so
// _timeKeeper and _workers can be read here without the lock. The joins wait for deliveries under
// way; what is still pending is not sent.
NotificationDelivery::~NotificationDelivery()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
        _readyOutboxes.clear();
        _readySuspects.clear();
        _delayed.clear();
    }
    _ready.notify_all();
    _delayChanged.notify_all();
    if (_timeKeeper.joinable())
        _timeKeeper.join();
    for (std::thread& worker : _workers)
        worker.join();
}

// The delivery keeps no list of outboxes. It refers to one only while that is in a line, delayed
// or being served, so the caller must keep the pointer in order to post.
std::shared_ptr<NotificationOutbox>
NotificationDelivery::createOutbox(const std::vector<Kivo::URI>& callbacks)
{
    return std::make_shared<NotificationOutbox>(callbacks, _settings.connection);
}

bool NotificationDelivery::post(const std::shared_ptr<NotificationOutbox>& pOutbox, const std::string& sid,
                                Kivo::UInt32 sequence, std::string body)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // With a capacity of 64 the 65th pending notification is dropped. One being sent has
        // already left pending and does not count.
        if (!pOutbox->closed && pOutbox->pending.size() < _settings.queueCapacity)
        {
            pOutbox->pending.push_back(NotificationOutbox::Notification{sid, sequence, std::move(body)});
            schedule(pOutbox);
            return true;
        }
    }
    _logger.warning(Kivo::format("Event notification to %s dropped (SID: %s, SEQ: %u): too many pending",
                                 pOutbox->callback.toString(), sid, static_cast<unsigned>(sequence)));
    return false;
}

// Does not stop a delivery under way. An outbox already in a line stays there until a worker
// reaches it and passes it over.
void NotificationDelivery::hold(const std::shared_ptr<NotificationOutbox>& pOutbox)
{
    std::lock_guard<std::mutex> lock(_mutex);
    pOutbox->held = true;
}

void NotificationDelivery::release(const std::shared_ptr<NotificationOutbox>& pOutbox)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Without a delay the outbox goes straight to a line and the time keeper is not involved.
    // Otherwise held stays set until releaseDue clears it, so notifications posted meanwhile only
    // collect.
    if (_settings.releaseDelay <= Kivo::Timespan(0))
    {
        pOutbox->held = false;
        schedule(pOutbox);
        return;
    }
    scheduleAfter(pOutbox, _settings.releaseDelay);
}

void NotificationDelivery::scheduleAfter(const std::shared_ptr<NotificationOutbox>& pOutbox,
                                         const Kivo::Timespan& delay)
{
    // The caller holds _mutex.
    if (_stopping)
        return;
    // A delay of 0 lets the outbox go at once.
    _delayed.emplace(Kivo::Deadline::within(delay), pOutbox);
    // The thread starts with the first delay ever needed. It blocks on _mutex until the caller
    // lets go, and so finds the entry just added.
    if (!_timeKeeper.joinable())
        _timeKeeper = std::thread(&NotificationDelivery::keepTime, this);
    // The new entry may be due before the one the time keeper is waiting for.
    _delayChanged.notify_one();
}

// The list is sorted, so the first entry not yet due ends the loop. With entries due at 10, 20 and
// 30 and now at 20, the first two are let go.
void NotificationDelivery::releaseDue(Kivo::MonotonicClock::TimeVal now)
{
    // The caller holds _mutex.
    while (!_delayed.empty() && _delayed.begin()->first <= Kivo::Deadline::at(now))
    {
        std::shared_ptr<NotificationOutbox> pOutbox = std::move(_delayed.begin()->second);
        _delayed.erase(_delayed.begin());
        pOutbox->held = false;
        schedule(pOutbox);
    }
}

// Works out what is due afresh after each wake-up, so early or spurious ones do no harm. The mutex
// is free only during the waits.
void NotificationDelivery::keepTime()
{
    std::unique_lock<std::mutex> lock(_mutex);
    while (!_stopping)
    {
        releaseDue(Kivo::MonotonicClock::now());
        if (_delayed.empty())
            _delayChanged.wait(lock);
        else
        {
            // A copy: the entry may go while this waits.
            const Kivo::Deadline due = _delayed.begin()->first;
            _delayChanged.wait_until(lock, due.timePoint());
        }
    }
}

// Leaves the outbox in whatever line it is in; the worker that reaches it discards it. A
// notification being sent was moved out of pending beforehand and is not affected.
void NotificationDelivery::close(const std::shared_ptr<NotificationOutbox>& pOutbox)
{
    std::lock_guard<std::mutex> lock(_mutex);
    pOutbox->closed = true;
    pOutbox->pending.clear();
}

bool NotificationDelivery::abandoned(const std::shared_ptr<NotificationOutbox>& pOutbox)
{
    std::lock_guard<std::mutex> lock(_mutex);
    return pOutbox->abandoned;
}

// Any answer sets failures back to 0, even a refusal, so a subscriber answering 500 is not
// reported as failing.
bool NotificationDelivery::failing(const std::shared_ptr<NotificationOutbox>& pOutbox)
{
    std::lock_guard<std::mutex> lock(_mutex);
    return pOutbox->failures > 0 || pOutbox->abandoned;
}

// 64 workers give 16 places for suspects. With 3 the division gives 0, which is raised to 1 so
// that suspects are still served.
std::size_t NotificationDelivery::suspectWorkers() const
{
    return std::max<std::size_t>(1, _settings.maxWorkers / 4);
}

bool NotificationDelivery::workReady() const
{
    // The caller holds _mutex.
    return !_readyOutboxes.empty() || (!_readySuspects.empty() && _busyWithSuspects < suspectWorkers());
}

void NotificationDelivery::schedule(const std::shared_ptr<NotificationOutbox>& pOutbox)
{
    // The caller holds _mutex.
    if (_stopping || pOutbox->scheduled || pOutbox->held || pOutbox->closed || pOutbox->pending.empty())
        return;
    // Set together with entering a line. Without it, a second post could put the outbox in line
    // twice and two workers would share its connections.
    pOutbox->scheduled = true;
    (pOutbox->failures > 0 ? _readySuspects : _readyOutboxes).push_back(pOutbox);
    // A suspect whose share is used up just waits in line; the worker that finishes with another
    // suspect wakes someone for it.
    if (!workReady())
        return;
    if (_idleWorkers == 0 && _workers.size() < _settings.maxWorkers)
        startWorker();
    _ready.notify_one();
}

void NotificationDelivery::startWorker()
{
    // The caller holds _mutex. Counted as idle from the start, so a burst
    // starts no more threads than it needs.
    ++_idleWorkers;
    _workers.emplace_back(&NotificationDelivery::work, this);
}

// Holds the mutex except while waiting and during deliver. Between those points the lines,
// counters and flags can be read and changed together.
void NotificationDelivery::work()
{
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;)
    {
        _ready.wait(lock, [this] { return _stopping || workReady(); });
        if (_stopping)
            return;
        // Healthy outboxes go first. If there are none, the wait condition guarantees a suspect
        // and a free place for it, so front() is valid.
        const bool suspect = _readyOutboxes.empty();
        std::deque<std::shared_ptr<NotificationOutbox>>& line = suspect ? _readySuspects : _readyOutboxes;
        std::shared_ptr<NotificationOutbox> pOutbox = std::move(line.front());
        line.pop_front();
        // The outbox may have been held or closed while it stood in line. Clearing scheduled lets
        // a later release put it back.
        if (pOutbox->closed || pOutbox->held || pOutbox->pending.empty())
        {
            pOutbox->scheduled = false;
            continue;
        }
        NotificationOutbox::Notification notification = std::move(pOutbox->pending.front());
        pOutbox->pending.pop_front();
        // Lowered before the check below, so this worker no longer counts as free. With two
        // outboxes ready and one idle worker, the count falls to 0 and a second worker is started
        // for the other outbox.
        --_idleWorkers;
        if (suspect)
            ++_busyWithSuspects;
        // What is left ready must not wait for this delivery, which may
        // take up to its time-out: another worker takes it.
        if (workReady() && _idleWorkers == 0 && _workers.size() < _settings.maxWorkers)
            startWorker();
        // The outbox is still marked scheduled, so no other worker touches its connections, and
        // the local pointer keeps it alive even if its owner drops it.
        lock.unlock();
        const CallbackConnection::Outcome outcome = deliver(*pOutbox, notification);
        lock.lock();
        ++_idleWorkers;
        if (suspect)
        {
            --_busyWithSuspects;
            // A suspect's place is free for the next one.
            _ready.notify_one();
        }
        settle(pOutbox, notification, outcome);
    }
}

void NotificationDelivery::settle(const std::shared_ptr<NotificationOutbox>& pOutbox,
                                  NotificationOutbox::Notification& notification,
                                  CallbackConnection::Outcome outcome)
{
    // The caller holds _mutex.
    pOutbox->scheduled = false;
    // With a failure limit of 2, the first failure makes the outbox suspect and the second in a
    // row gives it up. An answer in between starts the count again.
    if (outcome == CallbackConnection::Outcome::ANSWERED)
        pOutbox->failures = 0;
    else if (++pOutbox->failures >= _settings.failureLimit)
    {
        _logger.warning(Kivo::format("Event subscriber %s given up after %u failed deliveries (SID: %s)",
                                     pOutbox->callback.toString(), static_cast<unsigned>(pOutbox->failures),
                                     notification.sid));
        pOutbox->abandoned = true;
        pOutbox->closed = true;
        pOutbox->pending.clear();
        return;
    }
    else if (outcome == CallbackConnection::Outcome::NOT_SENT && !pOutbox->closed)
    {
        // Nothing of it left: tried again after a pause, behind whatever
        // else is ready.
        pOutbox->pending.push_front(std::move(notification));
        // The notification is back at the front, which preserves the order. This may take pending
        // one above its capacity if posts filled it during the attempt.
        scheduleAfter(pOutbox, _settings.retryDelay);
        return;
    }
    // One notification per turn, so that every outbox gets its share. What
    // may have reached the subscriber is not sent again.
    schedule(pOutbox);
}

// Runs without the mutex, so it uses only the connections, the notification and the constant
// settings. A 2xx answer or an unanswered request ends the round; a refusal or a failed send moves
// on to the next URL.
CallbackConnection::Outcome
NotificationDelivery::deliver(NotificationOutbox& outbox,
                              const NotificationOutbox::Notification& notification)
{
    // Whether a subscriber at any of the URLs answered.
    bool answered = false;
    for (std::size_t i = 0; i < outbox.connections.size(); ++i)
    {
        const Kivo::URI& callback = outbox.connections[i]->callback();
        // Built anew for each URL, since the host and request target depend on it.
        Kivo::Net::HTTPRequest request;
        prepareNotifyRequest(request, callback, notification.sid, notification.sequence);
        request.setHost(callback.getHost(), callback.getPort());
        request.setChunkedTransferEncoding(false);
        // The message goes out as one string, with the headers followed by the body as it is. Its
        // length is therefore announced here and chunked encoding is switched off.
        request.setContentLength(static_cast<std::streamsize>(notification.body.size()));
        request.setKeepAlive(_settings.connection.keepAlive);
        std::ostringstream message;
        request.write(message);
        message << notification.body;

        int status = 0;
        std::string failure;
        const CallbackConnection::Outcome outcome =
            outbox.connections[i]->exchange(message.str(), status, failure);
        if (outcome == CallbackConnection::Outcome::ANSWERED && status / 100 == 2)
            return outcome;
        if (outcome != CallbackConnection::Outcome::ANSWERED)
            _logger.warning(Kivo::format("Event notification to %s failed (SID: %s, SEQ: %u): %s",
                                         callback.toString(), notification.sid,
                                         static_cast<unsigned>(notification.sequence), failure));
        else
            _logger.warning(Kivo::format("Event notification to %s refused (SID: %s, SEQ: %u): %d %s",
                                         callback.toString(), notification.sid,
                                         static_cast<unsigned>(notification.sequence), status,
                                         Kivo::Net::HTTPResponse::getReasonForStatus(
                                             static_cast<Kivo::Net::HTTPResponse::HTTPStatus>(status))));
        // What may have reached the subscriber is not sent again, to this
        // URL or another.
        if (outcome == CallbackConnection::Outcome::UNANSWERED)
            return outcome;
        answered = answered || outcome == CallbackConnection::Outcome::ANSWERED;
    }
    // A refusal still counts as answered: if the first URL is unreachable and the second returns
    // 500, settle clears the failures and does not retry. NOT_SENT means that no URL took the
    // request, so the same notification can be queued again without being duplicated.
    return answered ? CallbackConnection::Outcome::ANSWERED : CallbackConnection::Outcome::NOT_SENT;
}

} // namespace GENA
} // namespace UPnP
} // namespace Kivo
