#include "notificationdelivery.h"

#include "notifyrequest.h"

#include "kivo/exception.h"
#include "kivo/format.h"
#include "kivo/net/httpclientsession.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/nullstream.h"
#include "kivo/streamcopier.h"

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

NotificationDelivery::NotificationDelivery(const Settings& settings)
    : _settings(settings), _idleWorkers(0), _stopping(false),
      _logger(Kivo::Logger::get("UPnP.GENA.NotificationDelivery"))
{
}

NotificationDelivery::~NotificationDelivery()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
        _readyOutboxes.clear();
        _delayed.clear();
    }
    _ready.notify_all();
    for (std::thread& worker : _workers)
        worker.join();
}

std::shared_ptr<NotificationOutbox> NotificationDelivery::createOutbox(const Kivo::URI& callback)
{
    return std::make_shared<NotificationOutbox>(callback);
}

bool NotificationDelivery::post(const std::shared_ptr<NotificationOutbox>& pOutbox, const std::string& sid,
                                Kivo::UInt32 sequence, std::string body)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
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

void NotificationDelivery::hold(const std::shared_ptr<NotificationOutbox>& pOutbox)
{
    std::lock_guard<std::mutex> lock(_mutex);
    pOutbox->held = true;
}

void NotificationDelivery::release(const std::shared_ptr<NotificationOutbox>& pOutbox)
{
    std::lock_guard<std::mutex> lock(_mutex);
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
    _delayed.emplace(Clock::now() + std::chrono::microseconds(delay.totalMicroseconds()), pOutbox);
    if (_workers.empty())
        startWorker();
    _ready.notify_all();
}

void NotificationDelivery::releaseDue(Clock::time_point now)
{
    // The caller holds _mutex.
    while (!_delayed.empty() && _delayed.begin()->first <= now)
    {
        std::shared_ptr<NotificationOutbox> pOutbox = std::move(_delayed.begin()->second);
        _delayed.erase(_delayed.begin());
        pOutbox->held = false;
        schedule(pOutbox);
    }
}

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

bool NotificationDelivery::failing(const std::shared_ptr<NotificationOutbox>& pOutbox)
{
    std::lock_guard<std::mutex> lock(_mutex);
    return pOutbox->failures > 0 || pOutbox->abandoned;
}

void NotificationDelivery::schedule(const std::shared_ptr<NotificationOutbox>& pOutbox)
{
    // The caller holds _mutex.
    if (_stopping || pOutbox->scheduled || pOutbox->held || pOutbox->closed || pOutbox->pending.empty())
        return;
    pOutbox->scheduled = true;
    _readyOutboxes.push_back(pOutbox);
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

void NotificationDelivery::work()
{
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;)
    {
        releaseDue(Clock::now());
        if (_stopping)
            return;
        if (_readyOutboxes.empty())
        {
            if (_delayed.empty())
                _ready.wait(lock);
            else
            {
                // A copy: the entry may go while this waits.
                const Clock::time_point due = _delayed.begin()->first;
                _ready.wait_until(lock, due);
            }
            continue;
        }
        std::shared_ptr<NotificationOutbox> pOutbox = _readyOutboxes.front();
        _readyOutboxes.pop_front();
        if (pOutbox->closed || pOutbox->held || pOutbox->pending.empty())
        {
            pOutbox->scheduled = false;
            continue;
        }
        NotificationOutbox::Notification notification = std::move(pOutbox->pending.front());
        pOutbox->pending.pop_front();
        --_idleWorkers;
        lock.unlock();
        const bool delivered = deliver(*pOutbox, notification);
        lock.lock();
        ++_idleWorkers;
        if (delivered)
        {
            pOutbox->failures = 0;
        }
        else if (++pOutbox->failures >= _settings.failureLimit)
        {
            _logger.warning(Kivo::format("Event subscriber %s given up after %u failed deliveries (SID: %s)",
                                         pOutbox->callback.toString(),
                                         static_cast<unsigned>(pOutbox->failures), notification.sid));
            pOutbox->abandoned = true;
            pOutbox->closed = true;
            pOutbox->pending.clear();
            pOutbox->scheduled = false;
            continue;
        }
        else if (!_stopping && !pOutbox->closed)
        {
            // Tried again after a pause, behind whatever else is ready; a
            // notification posted meanwhile may go first and try sooner.
            pOutbox->pending.push_front(std::move(notification));
            pOutbox->scheduled = false;
            scheduleAfter(pOutbox, _settings.retryDelay);
            continue;
        }
        // One notification per turn, so that every outbox gets its share.
        if (!_stopping && !pOutbox->closed && !pOutbox->held && !pOutbox->pending.empty())
        {
            _readyOutboxes.push_back(pOutbox);
            _ready.notify_one();
        }
        else
        {
            pOutbox->scheduled = false;
        }
    }
}

bool NotificationDelivery::deliver(NotificationOutbox& outbox,
                                   const NotificationOutbox::Notification& notification)
{
    std::string failure;
    // A kept-alive connection may have been closed by the subscriber since
    // the last notification; that failure says nothing about the
    // subscriber, so the notification goes once more on a fresh connection.
    for (bool fresh = !outbox.pSession;; fresh = true)
    {
        try
        {
            send(outbox, notification);
            return true;
        }
        catch (const Kivo::Exception& exc)
        {
            failure = exc.displayText();
        }
        catch (const std::exception& exc)
        {
            failure = exc.what();
        }
        outbox.pSession.reset();
        if (fresh)
            break;
    }
    _logger.warning(Kivo::format("Event notification to %s failed (SID: %s, SEQ: %u): %s",
                                 outbox.callback.toString(), notification.sid,
                                 static_cast<unsigned>(notification.sequence), failure));
    return false;
}

void NotificationDelivery::send(NotificationOutbox& outbox,
                                const NotificationOutbox::Notification& notification)
{
    if (!outbox.pSession)
    {
        outbox.pSession.reset(
            new Kivo::Net::HTTPClientSession(outbox.callback.getHost(), outbox.callback.getPort()));
        outbox.pSession->setTimeout(_settings.timeout);
        outbox.pSession->setKeepAlive(_settings.keepAlive);
        outbox.pSession->setKeepAliveTimeout(_settings.keepAliveTimeout);
    }
    Kivo::Net::HTTPRequest request;
    prepareNotifyRequest(request, outbox.callback, notification.sid, notification.sequence);
    request.setChunkedTransferEncoding(false);
    request.setContentLength(static_cast<std::streamsize>(notification.body.size()));
    outbox.pSession->sendRequest(request) << notification.body;
    Kivo::Net::HTTPResponse response;
    std::istream& answer = outbox.pSession->receiveResponse(response);
    Kivo::NullOutputStream discard;
    Kivo::StreamCopier::copyStream(answer, discard);
    if (response.getStatus() != Kivo::Net::HTTPResponse::HTTP_OK)
        _logger.warning(Kivo::format("Event notification to %s refused (SID: %s, SEQ: %u): %d %s",
                                     outbox.callback.toString(), notification.sid,
                                     static_cast<unsigned>(notification.sequence),
                                     static_cast<int>(response.getStatus()), response.getReason()));
}

} // namespace GENA
} // namespace UPnP
} // namespace Kivo
