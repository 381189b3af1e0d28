// Parking the TCP server's idle workers: each waits on a signal of its own,
// and a connection is handed to one of them directly, or queued when none
// waits.

#include "tcpserverdispatcherstate.h"
#include "tcpserverpoller.h"

#include "kivo/wakesignal.h"

#include <algorithm>

namespace Kivo
{
namespace Net
{

struct TCPServerDispatcher::State::IdleWorker
{
    Notification* pNotification = nullptr;
    // Counted awake by the thread that handed it the notification, when
    // it handed it.
    bool countedAwakeByHandOver = false;
    // The poller's lane it waits in, or -1 when it waits for the signal
    // alone.
    int lane = -1;
    // Set once: by the thread that takes it off the list, after it woke
    // the lane; the last it does with the worker.
    WakeSignal handed;
};

void TCPServerDispatcher::State::wakeIdle(IdleWorker& idle, int lane)
{
    if (lane >= 0)
        pPoller->wakeLane(lane);
    idle.handed.set();
}

bool TCPServerDispatcher::State::handToIdleOrQueue(Notification* pNotification, bool& idleLeft)
{
    IdleWorker* pIdle = nullptr;
    int lane = -1;
    {
        std::lock_guard<std::mutex> lock(idleMutex);
        idleLeft = idleWorkers.size() > 1;
        if (!idleWorkers.empty())
        {
            // With more connections than workers, the one that went idle
            // last is chosen, so that the others sleep on and the work is
            // done by as few threads as it needs. With a worker for every
            // connection, the one that waited longest is chosen, so that
            // the workers take turns and stay up, as they did on a queue: a
            // lone connection whose client answers at once keeps its
            // latency.
            if (currentConnections > currentThreads)
            {
                pIdle = idleWorkers.back();
                idleWorkers.pop_back();
            }
            else
            {
                pIdle = idleWorkers.front();
                idleWorkers.pop_front();
            }
            pIdle->pNotification = pNotification;
            lane = pIdle->lane;
            // Awake from now on, not once its thread runs: the poller's
            // thread, which may have handed it the connection, leaves the
            // input to the workers as long as any is awake, instead of
            // waiting on every socket until the worker looks.
            pIdle->countedAwakeByHandOver = true;
            ++awake;
        }
        else
        {
            // Counted under the lock, so that a worker about to wait sees it.
            ++queued;
        }
    }
    if (pIdle)
    {
        // Outside the lock: the worker woken does not wait for it, nor do
        // other workers while a thread is woken.
        wakeIdle(*pIdle, lane);
        return true;
    }
    queue.enqueueNotification(pNotification);
    return false;
}

Notification*
TCPServerDispatcher::State::waitForWork(std::chrono::milliseconds time, bool& timedOut,
                                        std::vector<std::unique_ptr<TCPServerConnection>>& ready)
{
    timedOut = false;
    IdleWorker self;
    // A worker with a lane waits in it: its sockets' input wakes it there
    // at once, without a hand-over.
    self.lane = pPoller->ownLane();
    {
        std::lock_guard<std::mutex> lock(idleMutex);
        // What was queued or listed before is taken from there.
        if (stopped || queued > 0 || anyListed())
        {
            ++awake;
            return nullptr;
        }
        idleWorkers.push_back(&self);
    }
    // A time of 0 is a look, not the "no limit" of a time-out setting.
    const Deadline deadline = time.count() > 0
                                  ? Deadline::after(Timespan(time.count() * Timespan::MILLISECONDS))
                                  : Deadline::at(MonotonicClock::now());
    const bool woken = self.lane >= 0
                           ? pPoller->parkInOwnLane(
                                 std::chrono::microseconds(deadline.remaining().totalMicroseconds()), ready)
                           : self.handed.waitUntil(deadline);
    if (self.lane >= 0 || !woken)
    {
        std::unique_lock<std::mutex> lock(idleMutex);
        auto it = std::find(idleWorkers.begin(), idleWorkers.end(), &self);
        if (it != idleWorkers.end())
        {
            idleWorkers.erase(it);
            ++awake;
            // Input that came to its lane is no time-out.
            timedOut = !woken;
            return nullptr;
        }
        // Chosen meanwhile: what it was handed is on its way, and it waits
        // for that, which also keeps it alive until the hand-over is done.
        lock.unlock();
        self.handed.waitUntil(Deadline::never());
    }
    // Woken by stop() without a notification, it counts itself.
    if (!self.countedAwakeByHandOver)
        ++awake;
    return self.pNotification;
}

void TCPServerDispatcher::State::workerSleeps()
{
    if (--awake == 0)
        pPoller->workersAsleep();
}

void TCPServerDispatcher::State::wakeIdleWorkers()
{
    // The waiting workers are handed nothing, and find the flag.
    std::deque<std::pair<IdleWorker*, int>> idle;
    {
        std::lock_guard<std::mutex> lock(idleMutex);
        for (IdleWorker* pIdle : idleWorkers)
            idle.emplace_back(pIdle, pIdle->lane);
        idleWorkers.clear();
    }
    for (auto& waiting : idle)
        wakeIdle(*waiting.first, waiting.second);
}

int TCPServerDispatcher::State::IdleWorkers::idle() const
{
    int serving = 0;
    for (const ServingMark* pMark : marks)
        serving += pMark->serving.load() ? 1 : 0;
    return count.load() - serving;
}

void TCPServerDispatcher::State::waitForIdleWorkers()
{
    // A worker going back to idle does not notify (that is every request):
    // the wait looks again now and then.
    std::unique_lock<std::mutex> lock(pIdleWorkers->mutex);
    while (pIdleWorkers->idle() != 0)
        pIdleWorkers->changed.wait_for(lock, std::chrono::milliseconds(10));
}

void TCPServerDispatcher::State::workerStarts()
{
    ++pIdleWorkers->count;
}

void TCPServerDispatcher::State::workerEnds()
{
    --pIdleWorkers->count;
}

} // namespace Net
} // namespace Kivo
