// Connections with input: how a worker serves one, finds the next (listed,
// or taken from the poller many at a time), and hands on the ones it does
// not serve itself.

#include "tcpserverconnectionstate.h"
#include "tcpserverdispatcherstate.h"
#include "tcpserverpoller.h"

#include "kivo/deadline.h"
#include "kivo/scopedlock.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace Kivo
{
namespace Net
{

namespace
{

// How long a worker with nothing queued, and no more connections open than
// workers, waits for a connection's input before it leaves the connection to
// the poller.
const std::chrono::microseconds LINGER(200);
// How long a worker that found nothing to do waits for input in its lane
// before it parks there: a client that sends its next request at once is
// served by a running thread, for one system call, where parking costs
// two and a wake-up.
const std::chrono::microseconds BRIEF_WAIT(100);
// How often a connection whose input came may ask to wait on for more
// before a worker takes it up all the same.
const int MAX_INPUT_TURNS = 8;
// Every connection with input, from one look in the poller.
const int ALL_READY = std::numeric_limits<int>::max();

// The ready list of the calling thread (its own among the workers of a
// server, as long as no more threads run than there are lists).
unsigned ownReadyList(unsigned lists)
{
    static std::atomic<unsigned> nextThread{0};
    thread_local const unsigned thread = nextThread++;
    return thread % lists;
}

} // namespace

void TCPServerDispatcher::State::serve(std::unique_ptr<TCPServerConnection> pConnection)
{
    // Marked on the worker's own line; a connection that fails on its way
    // out leaves its worker marked until the worker ends.
    ServingMark* const pMark = tpServingMark;
    // Only waitForIdleWorkers reads the mark, looking again and again.
    if (pMark)
        pMark->serving.store(true, std::memory_order_relaxed);
    while (pConnection)
    {
        pConnection->start();
        TCPServerConnection::State& connection = TCPServerConnection::State::of(*pConnection);
        if (connection.pOutput)
        {
            // Back at once when all of the output went out on this worker;
            // otherwise the poller finishes it as the client reads, and
            // queues the connection again afterwards.
            pConnection = pPoller->addOutput(std::move(pConnection));
            continue;
        }
        if (!connection.resumeAsked)
            break;
        const Deadline deadline = connection.resumeDeadline;
        connection.resumeAsked = false;
        // With nothing queued, and a worker for every connection, the worker
        // waits a moment for the client's next bytes itself: a client that
        // answers at once is served again without two thread hand-offs
        // through the poller. With more connections than workers, or
        // connections this or another worker listed as ready, the worker is
        // wanted for the others' input instead.
        const bool linger = currentConnections <= currentThreads && queued == 0 && !anyListed();
        if (linger && TCPServerPoller::inputWithin(*pConnection, LINGER))
            continue;
        // Back at once when its input came meanwhile. A worker that may
        // linger on the connection when it is served again has it watched
        // one-shot, so that its input then wakes no poller thread; on a busy
        // server it stays watched, at no cost per wait.
        pConnection = pPoller->add(std::move(pConnection), deadline, linger);
    }
    if (pMark)
        pMark->serving.store(false, std::memory_order_release);
}

bool TCPServerDispatcher::State::serveReady()
{
    // The worker's own first: what it listed, then its lane; only then what
    // the others listed, and input in the lanes without a worker.
    std::unique_ptr<TCPServerConnection> pConnection = takeListed(OWN_LIST);
    if (!pConnection)
    {
        std::vector<std::unique_ptr<TCPServerConnection>> ready =
            pPoller->takeOwnReady(ALL_READY, BRIEF_WAIT);
        if (!ready.empty())
            return serveFirstAndList(std::move(ready));
        TCPServerPoller::keepReadyStorage(ready);
        pConnection = takeListed(OTHER_LISTS);
    }
    if (!pConnection)
        return serveFirstAndList(pPoller->takeUnowned(ALL_READY));
    pPoller->countWorkerLook();
    pConnection = decideOnArrivedInput(std::move(pConnection));
    if (pConnection)
        serve(std::move(pConnection));
    // Input was taken even when no connection was served.
    return true;
}

std::unique_ptr<TCPServerConnection> TCPServerDispatcher::State::takeListed(Lists lists)
{
    // Every worker comes here after each request: a lock is taken only
    // for a list with some.
    const unsigned own = ownReadyList(READY_LISTS);
    const unsigned first = lists == OTHER_LISTS ? 1 : 0;
    const unsigned end = lists == OWN_LIST ? 1 : unsigned(READY_LISTS);
    for (unsigned i = first; i < end; ++i)
    {
        ReadyList& list = readyLists[(own + i) % READY_LISTS];
        if (list.count.load() == 0)
            continue;
        std::lock_guard<std::mutex> lock(list.mutex);
        if (list.connections.empty())
            continue;
        std::unique_ptr<TCPServerConnection> pConnection = std::move(list.connections.front());
        list.connections.pop_front();
        --list.count;
        return pConnection;
    }
    return nullptr;
}

void TCPServerDispatcher::State::list(std::vector<std::unique_ptr<TCPServerConnection>>::iterator begin,
                                      std::vector<std::unique_ptr<TCPServerConnection>>::iterator end)
{
    if (begin == end)
        return;
    {
        ReadyList& list = readyLists[ownReadyList(READY_LISTS)];
        std::lock_guard<std::mutex> lock(list.mutex);
        for (auto it = begin; it != end; ++it)
            list.connections.push_back(std::move(*it));
        list.count += int(end - begin);
    }
    // stop() sets the flag before it empties the lists: what was listed
    // after that is dropped here.
    if (stopped)
        dropListed();
}

bool TCPServerDispatcher::State::anyListed() const
{
    for (const ReadyList& list : readyLists)
    {
        if (list.count.load() != 0)
            return true;
    }
    return false;
}

void TCPServerDispatcher::State::dropListed()
{
    for (ReadyList& list : readyLists)
    {
        std::deque<std::unique_ptr<TCPServerConnection>> dropped;
        {
            std::lock_guard<std::mutex> lock(list.mutex);
            dropped.swap(list.connections);
            list.count = 0;
        }
        // The connections are deleted here, outside the lock: each counts
        // itself off under the mutex.
    }
}

bool TCPServerDispatcher::State::serveFirstAndList(std::vector<std::unique_ptr<TCPServerConnection>> ready)
{
    // Every connection is moved out of the list on the way; its storage
    // serves the worker's next look.
    struct KeepStorage
    {
        std::vector<std::unique_ptr<TCPServerConnection>>& ready;
        ~KeepStorage() { TCPServerPoller::keepReadyStorage(ready); }
    } keepStorage{ready};
    if (ready.empty())
        return false;
    // With a worker asleep, and fewer awake than processors, the last one
    // taken is handed to it, so that input that backs up spreads over the
    // processors. More awake workers than processors would only take turns
    // on them, each waking the next (a futex call each way) and each
    // taking fewer connections from a look. The worker serves the first;
    // the others are listed for whichever worker looks next, this one
    // included, before any asks the poller again: one wait serves many
    // requests. When no worker looks for a while (their handlers take
    // long), the poller's thread hands the listed ones on.
    if (ready.size() > 1 && awake < std::min(currentThreads.load(), processors))
    {
        std::unique_ptr<TCPServerConnection> pLast = decideOnArrivedInput(std::move(ready.back()));
        ready.pop_back();
        if (pLast)
            handToWorker(std::move(pLast));
    }
    std::unique_ptr<TCPServerConnection> pServed = decideOnArrivedInput(std::move(ready.front()));
    list(ready.begin() + 1, ready.end());
    if (pServed)
        serve(std::move(pServed));
    // Input was taken even when no connection was served.
    return true;
}

std::unique_ptr<TCPServerConnection>
TCPServerDispatcher::State::decideOnArrivedInput(std::unique_ptr<TCPServerConnection> pConnection)
{
    // A connection that asks to wait on has taken its input: the poller
    // gives it back at once only when more came meanwhile.
    for (int turn = 0; turn < MAX_INPUT_TURNS && pConnection; ++turn)
    {
        switch (TCPServerConnection::State::inputArrived(*pConnection))
        {
        case TCPServerConnection::SERVE_INPUT:
            return pConnection;
        case TCPServerConnection::DROP_CONNECTION:
            return nullptr;
        case TCPServerConnection::AWAIT_MORE_INPUT:
        {
            const Deadline deadline = TCPServerConnection::State::of(*pConnection).waitDeadline;
            pConnection = pPoller->add(std::move(pConnection), deadline, true);
            break;
        }
        }
    }
    // Input that keeps coming in pieces is left to a worker.
    return pConnection;
}

void TCPServerDispatcher::awaitFirstInput(std::unique_ptr<TCPServerConnection> pConnection,
                                          const Timespan& timeout)
{
    beginConnection();
    TCPServerConnection::State::of(*pConnection).pDispatcher = this;
    pConnection = _pState->pPoller->add(std::move(pConnection), Deadline::after(timeout), true);
    if (pConnection)
        pConnection = _pState->decideOnArrivedInput(std::move(pConnection));
    if (pConnection)
        _pState->handToWorker(std::move(pConnection));
}

void TCPServerDispatcher::State::handToWorker(std::unique_ptr<TCPServerConnection> pConnection)
{
    // Workers hand connections on all the time: the mutex is taken only to
    // start a worker. A connection dropped here is deleted outside the lock:
    // it counts itself off under it.
    if (stopped)
        return;
    bool idleLeft = false;
    const bool handed =
        handToIdleOrQueue(new ConnectionObjectNotification(std::move(pConnection), false), idleLeft);
    // With a worker for every connection, one more is started when the
    // last idle one was handed the connection, as with a queue: it waits
    // for input a moment in its lane before it parks, so that a lone client
    // that answers a little late is served by a running thread.
    const bool spareWanted = !idleLeft && currentConnections <= currentThreads;
    if ((!handed || spareWanted) && currentThreads < pParams->getMaxThreads())
    {
        ScopedLock<FastMutex> lock(mutex);
        if (!stopped)
            startWorkerIfNeeded();
    }
    // stop() sets the flag before it empties the queue: what was queued
    // after that is dropped here.
    if (stopped)
        dropQueued();
}

void TCPServerDispatcher::State::handListedOn()
{
    // The workers are all busy for a while: what they listed goes to an
    // idle worker, a new one, or the queue.
    while (std::unique_ptr<TCPServerConnection> pConnection = takeListed(ALL_LISTS))
    {
        pConnection = decideOnArrivedInput(std::move(pConnection));
        if (pConnection)
            handToWorker(std::move(pConnection));
    }
}

} // namespace Net
} // namespace Kivo
