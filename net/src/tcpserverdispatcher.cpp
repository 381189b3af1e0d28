#include "kivo/net/tcpserverdispatcher.h"

#include "handoversignal.h"
#include "tcpserveroutputslots.h"
#include "tcpserverpoller.h"

#include "kivo/autoptr.h"
#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/net/tcpconnectionnotification.h"
#include "kivo/scopedlock.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <limits>

namespace Kivo
{
namespace Net
{

namespace
{

const char* const WORKER_THREAD_NAME = "TCPServerConnection";
// How long a worker with nothing queued, and no more connections open than
// workers, waits for a connection's input before it leaves the connection to
// the poller.
const std::chrono::microseconds LINGER(200);
// How long a new connection may wait for room in a full queue.
const std::chrono::milliseconds ACCEPT_GRACE(1000);
// How long a worker that found nothing to do waits for input in the epoll
// set before it sleeps, and how many workers do so at a time. Input that
// comes meanwhile costs one wake-up, of that worker: the poller's thread,
// and a worker woken by it, would take two. The wait is one call, where
// asking again and again cost a system call every microsecond or so.
const std::chrono::microseconds SPIN(100);
const int MAX_SPINNERS = 1;
// How often a connection whose input came may ask to wait on for more
// before a worker takes it up all the same.
const int MAX_INPUT_TURNS = 8;

// A connection object in the queue: one that waited in the poller and has
// input now, or a new one that its factory made when it took the socket
// over.
class ConnectionObjectNotification : public Notification
{
public:
    ConnectionObjectNotification(std::unique_ptr<TCPServerConnection> pConnection, bool isNew)
        : _pConnection(std::move(pConnection)), _isNew(isNew)
    {
    }
    std::unique_ptr<TCPServerConnection> take() { return std::move(_pConnection); }
    bool isNew() const { return _isNew; }

private:
    std::unique_ptr<TCPServerConnection> _pConnection;
    const bool _isNew;
};

} // namespace

struct TCPServerDispatcher::IdleWorker
{
    Notification* pNotification = nullptr;
    // Counted awake by the thread that handed it the notification.
    bool countedAwake = false;
    HandOverSignal handed;
};

TCPServerDispatcher::TCPServerDispatcher(TCPServerConnectionFactory::Ptr pFactory, ThreadPool& threadPool,
                                         TCPServerParams::Ptr pParams)
    : _pParams(pParams), _currentThreads(0), _totalConnections(0), _currentConnections(0),
      _maxConcurrentConnections(0), _refusedConnections(0), _queuedNew(0), _stopped(false), _queued(0),
      _awake(0), _spinners(0), _listed(0), _pConnectionFactory(pFactory), _threadPool(threadPool),
      _pIdleWorkers(std::make_shared<IdleWorkers>())
{
    KIVO_ASSERT_NOT_NULL(pFactory.get());
    if (_pParams.isNull())
        _pParams = new TCPServerParams;
    if (_pParams->getMaxThreads() == 0)
        _pParams->setMaxThreads(threadPool.capacity());
    _pPoller.reset(new TCPServerPoller(
        [this](std::unique_ptr<TCPServerConnection> pConnection, TCPServerPoller::Outcome outcome)
        {
            if (outcome == TCPServerPoller::INPUT_CAME)
                pConnection = inputCame(std::move(pConnection));
            if (pConnection)
                handBack(std::move(pConnection),
                         outcome == TCPServerPoller::INPUT_CAME || outcome == TCPServerPoller::OUTPUT_SENT);
        },
        [this] { return _awake.load() > 0; },
        [this]
        {
            // The workers are all busy for a while: what they listed goes
            // to an idle worker, a new one, or the queue.
            while (std::unique_ptr<TCPServerConnection> pConnection = takeListed())
            {
                pConnection = inputCame(std::move(pConnection));
                if (pConnection)
                    handBack(std::move(pConnection), true);
            }
        }));
    _pOutputSlots.reset(new TCPServerOutputSlots);
}

TCPServerDispatcher::~TCPServerDispatcher()
{
    _pPoller->stop();
    dropQueued();
    dropListed();
}

void TCPServerDispatcher::run()
{
    // The reference this worker holds was put aside in startWorkerIfNeeded,
    // before the worker was started, so the dispatcher outlives a worker
    // that has not run yet. The worker is counted off, and the reference
    // given back, on every way out of the loop - also when the factory
    // fails.
    struct WorkerExit
    {
        TCPServerDispatcher* pDispatcher;
        bool countedOff = false;
        std::shared_ptr<TCPServerDispatcher> pSelf;
        std::shared_ptr<IdleWorkers> pIdle;
        ~WorkerExit()
        {
            if (!countedOff)
            {
                ScopedLock<FastMutex> lock(pDispatcher->_mutex);
                --pDispatcher->_currentThreads;
            }
            pSelf.reset();
            std::lock_guard<std::mutex> lock(pIdle->mutex);
            --pIdle->count;
            pIdle->changed.notify_all();
        }
    } exit{this, false, nullptr, nullptr};
    // The worker counts as awake but while it waits for the queue.
    struct Awake
    {
        TCPServerDispatcher& dispatcher;
        explicit Awake(TCPServerDispatcher& d) : dispatcher(d) { ++dispatcher._awake; }
        ~Awake() { dispatcher.workerSleeps(); }
    } awake(*this);
    {
        ScopedLock<FastMutex> lock(_mutex);
        KIVO_ASSERT(!_startingWorkers.empty());
        exit.pSelf = std::move(_startingWorkers.back());
        _startingWorkers.pop_back();
    }
    exit.pIdle = _pIdleWorkers;

    const std::chrono::milliseconds idleTime(_pParams->getThreadIdleTime().totalMilliseconds());
    for (;;)
    {
        // Queued connections first, so that new ones are not passed over;
        // then those whose input has come, taken straight from the poller;
        // only then a wait.
        AutoPtr<Notification> pNotification(takeQueued());
        const bool servedReady = !pNotification && (serveReady() || spin());
        bool timedOut = false;
        if (!pNotification && !servedReady)
        {
            workerSleeps();
            pNotification = waitForWork(idleTime, timedOut);
        }
        if (auto* pObject = dynamic_cast<ConnectionObjectNotification*>(pNotification.get()))
        {
            const bool isNew = pObject->isNew();
            std::unique_ptr<TCPServerConnection> pConnection = pObject->take();
            pNotification = nullptr;
            if (isNew)
                serveNew(std::move(pConnection));
            else
                serve(std::move(pConnection));
        }
        else if (auto* pAccepted = dynamic_cast<TCPConnectionNotification*>(pNotification.get()))
        {
            std::unique_ptr<TCPServerConnection> pConnection(
                _pConnectionFactory->createConnection(pAccepted->socket()));
            KIVO_ASSERT_NOT_NULL(pConnection.get());
            pNotification = nullptr; // the connection object holds the socket now
            serveNew(std::move(pConnection));
        }
        if (workerShouldEnd(timedOut))
        {
            exit.countedOff = true;
            return;
        }
    }
}

void TCPServerDispatcher::serveNew(std::unique_ptr<TCPServerConnection> pConnection)
{
    {
        ScopedLock<FastMutex> lock(_mutex);
        --_queuedNew;
    }
    _queueRoom.notify_one();
    beginConnection();
    pConnection->_pDispatcher = this;
    serve(std::move(pConnection));
}

void TCPServerDispatcher::serve(std::unique_ptr<TCPServerConnection> pConnection)
{
    idleWorkerLeaves();
    while (pConnection)
    {
        pConnection->start();
        if (pConnection->_pOutput)
        {
            // Back at once when all of the output went out on this worker;
            // otherwise the poller finishes it as the client reads, and
            // queues the connection again afterwards.
            pConnection = _pPoller->addOutput(std::move(pConnection));
            continue;
        }
        if (pConnection->_resumeTimeout < 0)
            break;
        const auto deadline = TCPServerPoller::deadlineAfter(pConnection->_resumeTimeout);
        pConnection->_resumeTimeout = -1;
        // With nothing queued, and a worker for every connection, the worker
        // waits a moment for the client's next bytes itself: a client that
        // answers at once is served again without two thread hand-offs
        // through the poller. With more connections than workers, the
        // worker is wanted for the others' input instead.
        const bool linger = _queued == 0 && _currentConnections <= _currentThreads;
        if (linger && TCPServerPoller::inputWithin(*pConnection, LINGER))
            continue;
        // Back at once when its input came meanwhile. A worker that may
        // linger on the connection when it is served again has it watched
        // one-shot, so that its input then wakes no poller thread; on a busy
        // server it stays watched, at no cost per wait.
        pConnection = _pPoller->add(std::move(pConnection), deadline, linger);
    }
    idleWorkerEnters();
}

Notification* TCPServerDispatcher::takeQueued()
{
    // Every worker comes here after each request: the queue's lock is taken
    // only by a worker that claimed one of the notifications queued.
    int queued = _queued;
    while (queued > 0)
    {
        if (_queued.compare_exchange_weak(queued, queued - 1))
        {
            Notification* pNotification = _queue.dequeueNotification();
            // Handed to a waiting worker meanwhile, which counts it off.
            if (!pNotification)
                ++_queued;
            return pNotification;
        }
    }
    return nullptr;
}

bool TCPServerDispatcher::serveReady()
{
    std::unique_ptr<TCPServerConnection> pConnection = takeListed();
    if (!pConnection)
        return serveTaken(_pPoller->takeReady(std::numeric_limits<int>::max()));
    _pPoller->workerLooked();
    pConnection = inputCame(std::move(pConnection));
    if (pConnection)
        serve(std::move(pConnection));
    // Input was taken even when no connection was served.
    return true;
}

std::unique_ptr<TCPServerConnection> TCPServerDispatcher::takeListed()
{
    // Every worker comes here after each request: the lock is taken only
    // when something is listed.
    if (_listed.load() == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(_listMutex);
    if (_readyList.empty())
        return nullptr;
    std::unique_ptr<TCPServerConnection> pConnection = std::move(_readyList.front());
    _readyList.pop_front();
    --_listed;
    return pConnection;
}

void TCPServerDispatcher::list(std::vector<std::unique_ptr<TCPServerConnection>>::iterator begin,
                               std::vector<std::unique_ptr<TCPServerConnection>>::iterator end)
{
    if (begin == end)
        return;
    {
        std::lock_guard<std::mutex> lock(_listMutex);
        for (auto it = begin; it != end; ++it)
            _readyList.push_back(std::move(*it));
        _listed = int(_readyList.size());
    }
    // stop() sets the flag before it empties the list: what was listed
    // after that is dropped here.
    if (_stopped)
        dropListed();
}

void TCPServerDispatcher::dropListed()
{
    std::deque<std::unique_ptr<TCPServerConnection>> dropped;
    {
        std::lock_guard<std::mutex> lock(_listMutex);
        dropped.swap(_readyList);
        _listed = 0;
    }
    // The connections are deleted here, outside the lock: each counts
    // itself off under the mutex.
}

bool TCPServerDispatcher::spin()
{
    if (_spinners.fetch_add(1) >= MAX_SPINNERS)
    {
        --_spinners;
        return false;
    }
    std::vector<std::unique_ptr<TCPServerConnection>> ready;
    const auto until = TCPServerPoller::Clock::now() + SPIN;
    // A new connection queued meanwhile is taken from the queue; the wait
    // ends early when the poller's thread is woken (its wake-up stays up).
    for (auto left = SPIN; ready.empty() && !_stopped && _queued == 0 && left.count() > 0;
         left = std::chrono::duration_cast<std::chrono::microseconds>(until - TCPServerPoller::Clock::now()))
        ready = _pPoller->takeReady(std::numeric_limits<int>::max(), left);
    --_spinners;
    return serveTaken(std::move(ready));
}

bool TCPServerDispatcher::serveTaken(std::vector<std::unique_ptr<TCPServerConnection>> ready)
{
    if (ready.empty())
        return false;
    // With a worker asleep, the last one taken is handed to it, so that
    // input that backs up spreads over the workers. The worker serves the
    // first; the others are listed for whichever worker looks next, this
    // one included, before any asks the poller again: one wait serves many
    // requests. When no worker looks for a while (their handlers take
    // long), the poller's thread hands the listed ones on.
    if (ready.size() > 1 && _awake < _currentThreads)
    {
        std::unique_ptr<TCPServerConnection> pLast = inputCame(std::move(ready.back()));
        ready.pop_back();
        if (pLast)
            handBack(std::move(pLast), true);
    }
    std::unique_ptr<TCPServerConnection> pServed = inputCame(std::move(ready.front()));
    list(ready.begin() + 1, ready.end());
    if (pServed)
        serve(std::move(pServed));
    // Input was taken even when no connection was served.
    return true;
}

std::unique_ptr<TCPServerConnection>
TCPServerDispatcher::inputCame(std::unique_ptr<TCPServerConnection> pConnection)
{
    // A connection that asks to wait on has taken its input: the poller
    // gives it back at once only when more came meanwhile.
    for (int turn = 0; turn < MAX_INPUT_TURNS && pConnection; ++turn)
    {
        switch (pConnection->inputArrived())
        {
        case TCPServerConnection::SERVE_INPUT:
            return pConnection;
        case TCPServerConnection::DROP_CONNECTION:
            return nullptr;
        case TCPServerConnection::AWAIT_MORE_INPUT:
        {
            const auto deadline = pConnection->_waitDeadline;
            pConnection = _pPoller->add(std::move(pConnection), deadline, true);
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
    pConnection->_pDispatcher = this;
    pConnection = _pPoller->add(std::move(pConnection),
                                TCPServerPoller::deadlineAfter(timeout.totalMicroseconds()), true);
    if (pConnection)
        pConnection = inputCame(std::move(pConnection));
    if (pConnection)
        handBack(std::move(pConnection), true);
}

void TCPServerDispatcher::handBack(std::unique_ptr<TCPServerConnection> pConnection, bool ready)
{
    // Workers hand connections on all the time: the mutex is taken only to
    // start a worker. A connection dropped here is deleted outside the lock:
    // it counts itself off under it.
    if (!ready || _stopped)
        return;
    bool idleLeft = false;
    const bool handed =
        queueOrHand(new ConnectionObjectNotification(std::move(pConnection), false), idleLeft);
    // With a worker for every connection, one more is started when the
    // last idle one was handed the connection, as with a queue: it looks
    // for input a moment before it sleeps (spin), so that a lone client
    // that answers a little late is served by a running thread.
    const bool spareWanted = !idleLeft && _currentConnections <= _currentThreads;
    if ((!handed || spareWanted) && _currentThreads < _pParams->getMaxThreads())
    {
        ScopedLock<FastMutex> lock(_mutex);
        if (!_stopped)
            startWorkerIfNeeded();
    }
    // stop() sets the flag before it empties the queue: what was queued
    // after that is dropped here.
    if (_stopped)
        dropQueued();
}

void TCPServerDispatcher::dropQueued()
{
    // One at a time, each released outside the queue's lock: a connection
    // object counts itself off under the mutex, which is taken before the
    // queue's lock (queueNew, workerShouldEnd), never after it.
    for (AutoPtr<Notification> pDropped(_queue.dequeueNotification()); pDropped;
         pDropped = _queue.dequeueNotification())
    {
    }
}

std::shared_ptr<void> TCPServerDispatcher::claimOutputSlot(const StreamSocket& socket)
{
    std::string client;
    try
    {
        client = socket.peerAddress().host().toString();
    }
    catch (const Exception&)
    {
        // Gone already: its output fails soon; it counts as a client of its own.
    }
    return _pOutputSlots->claim(client, _pParams->getMaxSendingConnections(),
                                _pParams->getMaxSendingConnectionsPerClient());
}

void TCPServerDispatcher::workerSleeps()
{
    if (--_awake == 0)
        _pPoller->workersAsleep();
}

bool TCPServerDispatcher::workerShouldEnd(bool idle)
{
    // A worker that has just served goes on, unless stopped: no lock for
    // the common case.
    if (!idle && !_stopped)
        return false;
    ScopedLock<FastMutex> lock(_mutex);
    if (_stopped || (idle && _currentThreads > 1 && _queue.empty()))
    {
        --_currentThreads;
        return true;
    }
    return false;
}

bool TCPServerDispatcher::queueOrHand(Notification* pNotification, bool& idleLeft)
{
    IdleWorker* pIdle = nullptr;
    {
        std::lock_guard<std::mutex> lock(_idleMutex);
        idleLeft = _idleWorkers.size() > 1;
        if (!_idleWorkers.empty())
        {
            // With more connections than workers, the one that went idle
            // last is chosen, so that the others sleep on and the work is
            // done by as few threads as it needs. With a worker for every
            // connection, the one that waited longest is chosen, so that
            // the workers take turns and stay up, as they did on a queue: a
            // lone connection whose client answers at once keeps its
            // latency.
            if (_currentConnections > _currentThreads)
            {
                pIdle = _idleWorkers.back();
                _idleWorkers.pop_back();
            }
            else
            {
                pIdle = _idleWorkers.front();
                _idleWorkers.pop_front();
            }
            pIdle->pNotification = pNotification;
            // Awake from now on, not once its thread runs: the poller's
            // thread, which may have handed it the connection, leaves the
            // input to the workers as long as any is awake, instead of
            // waiting on every socket until the worker looks.
            pIdle->countedAwake = true;
            ++_awake;
        }
        else
        {
            // Counted under the lock, so that a worker about to wait sees it.
            ++_queued;
        }
    }
    if (pIdle)
    {
        // Outside the lock: the worker woken does not wait for it, nor do
        // other workers while a thread is woken.
        pIdle->handed.set();
        return true;
    }
    _queue.enqueueNotification(pNotification);
    return false;
}

Notification* TCPServerDispatcher::waitForWork(std::chrono::milliseconds time, bool& timedOut)
{
    timedOut = false;
    IdleWorker self;
    {
        std::lock_guard<std::mutex> lock(_idleMutex);
        // What was queued or listed before is taken from there.
        if (_stopped || _queued > 0 || _listed > 0)
        {
            ++_awake;
            return nullptr;
        }
        _idleWorkers.push_back(&self);
    }
    if (!self.handed.waitFor(time))
    {
        std::unique_lock<std::mutex> lock(_idleMutex);
        auto it = std::find(_idleWorkers.begin(), _idleWorkers.end(), &self);
        if (it != _idleWorkers.end())
        {
            _idleWorkers.erase(it);
            ++_awake;
            timedOut = true;
            return nullptr;
        }
        // Chosen meanwhile: what it was handed is on its way, and it waits
        // for that, which also keeps it alive until the hand-over is done.
        lock.unlock();
        self.handed.wait();
    }
    // Woken by stop() without a notification, it counts itself.
    if (!self.countedAwake)
        ++_awake;
    return self.pNotification;
}

void TCPServerDispatcher::startWorkerIfNeeded()
{
    if (_currentThreads >= _pParams->getMaxThreads())
        return;
    _startingWorkers.push_back(shared_from_this());
    idleWorkerEnters();
    try
    {
        _threadPool.startWithPriority(_pParams->getThreadPriority(), *this, WORKER_THREAD_NAME);
        ++_currentThreads;
    }
    catch (Exception&)
    {
        // No thread free: the connection waits for a busy worker.
        _startingWorkers.pop_back();
        idleWorkerLeaves();
    }
}

void TCPServerDispatcher::enqueue(const StreamSocket& socket)
{
    if (!_pConnectionFactory->takeAccepted(socket, shared_from_this()))
        queueNew(new TCPConnectionNotification(socket));
}

void TCPServerDispatcher::enqueue(std::unique_ptr<TCPServerConnection> pConnection)
{
    queueNew(new ConnectionObjectNotification(std::move(pConnection), true));
}

void TCPServerDispatcher::queueNew(Notification* pNotification)
{
    // Released after the lock when refused: a connection object goes with
    // it.
    Notification::Ptr pHeld(pNotification);
    std::unique_lock<FastMutex> lock(_mutex);
    // A full queue holds the accept thread a moment before it refuses: the
    // workers take new connections quickly now that none keeps one while
    // it is idle, and a burst of clients waits in the listen backlog
    // meanwhile instead of being turned away.
    _queueRoom.wait_for(lock, ACCEPT_GRACE,
                        [this] { return _stopped || _queuedNew < _pParams->getMaxQueued(); });
    if (!_stopped && _queuedNew < _pParams->getMaxQueued())
    {
        // Counted until a worker takes it, also when handed over at once.
        ++_queuedNew;
        bool idleLeft = false;
        if (!queueOrHand(pHeld.duplicate(), idleLeft))
            startWorkerIfNeeded();
    }
    else
    {
        ++_refusedConnections;
    }
}

void TCPServerDispatcher::stop()
{
    {
        ScopedLock<FastMutex> lock(_mutex);
        _stopped = true;
    }
    _queueRoom.notify_all();
    _pPoller->stop();
    dropQueued();
    dropListed();
    _queued = 0;
    // The waiting workers are handed nothing, and find the flag.
    std::deque<IdleWorker*> idle;
    {
        std::lock_guard<std::mutex> lock(_idleMutex);
        idle.swap(_idleWorkers);
    }
    for (IdleWorker* pIdle : idle)
        pIdle->handed.set();
}

void TCPServerDispatcher::waitForIdleWorkers()
{
    // A worker going back to idle does not notify (that is every request):
    // the wait looks again now and then.
    std::unique_lock<std::mutex> lock(_pIdleWorkers->mutex);
    while (_pIdleWorkers->count.load() != 0)
        _pIdleWorkers->changed.wait_for(lock, std::chrono::milliseconds(10));
}

void TCPServerDispatcher::idleWorkerEnters()
{
    ++_pIdleWorkers->count;
}

void TCPServerDispatcher::idleWorkerLeaves()
{
    --_pIdleWorkers->count;
}

int TCPServerDispatcher::currentThreads() const
{
    ScopedLock<FastMutex> lock(_mutex);
    return _currentThreads;
}

int TCPServerDispatcher::totalConnections() const
{
    ScopedLock<FastMutex> lock(_mutex);
    return _totalConnections;
}

int TCPServerDispatcher::currentConnections() const
{
    ScopedLock<FastMutex> lock(_mutex);
    return _currentConnections;
}

int TCPServerDispatcher::maxConcurrentConnections() const
{
    ScopedLock<FastMutex> lock(_mutex);
    return _maxConcurrentConnections;
}

int TCPServerDispatcher::queuedConnections() const
{
    return _queue.size();
}

int TCPServerDispatcher::refusedConnections() const
{
    ScopedLock<FastMutex> lock(_mutex);
    return _refusedConnections;
}

void TCPServerDispatcher::beginConnection()
{
    ScopedLock<FastMutex> lock(_mutex);
    ++_totalConnections;
    ++_currentConnections;
    if (_currentConnections > _maxConcurrentConnections)
        _maxConcurrentConnections = _currentConnections;
}

void TCPServerDispatcher::endConnection()
{
    ScopedLock<FastMutex> lock(_mutex);
    --_currentConnections;
}

} // namespace Net
} // namespace Kivo
