// The TCP server's dispatcher: its public face, the worker loop, and how new
// connections are queued, refused and taken up.

#include "kivo/net/tcpserverdispatcher.h"

#include "tcpserverconnectionstate.h"
#include "tcpserverdispatcherstate.h"
#include "tcpserveroutputslots.h"
#include "tcpserverpoller.h"

#include "kivo/autoptr.h"
#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/net/tcpconnectionnotification.h"
#include "kivo/scopedlock.h"

#include <algorithm>

namespace Kivo
{
namespace Net
{

namespace
{

const char* const WORKER_THREAD_NAME = "TCPServerConnection";
// How long a new connection may wait for room in a full queue.
const std::chrono::milliseconds ACCEPT_GRACE(1000);

} // namespace

TCPServerDispatcher::State::State(TCPServerDispatcher& owner, TCPServerConnectionFactory::Ptr pFactory,
                                  ThreadPool& threadPool, TCPServerParams::Ptr pParams)
    : owner(owner), pParams(pParams), currentThreads(0), totalConnections(0), currentConnections(0),
      maxConcurrentConnections(0), refusedConnections(0), queuedNew(0), stopped(false), queued(0), awake(0),
      processors(TCPServerPoller::usableProcessors()), pConnectionFactory(pFactory), threadPool(threadPool),
      pIdleWorkers(std::make_shared<IdleWorkers>())
{
    KIVO_ASSERT_NOT_NULL(pFactory.get());
    if (this->pParams.isNull())
        this->pParams = new TCPServerParams;
    if (this->pParams->getMaxThreads() == 0)
        this->pParams->setMaxThreads(threadPool.capacity());
    pPoller.reset(new TCPServerPoller(
        [this](std::unique_ptr<TCPServerConnection> pConnection, TCPServerPoller::Outcome outcome)
        {
            if (outcome == TCPServerPoller::INPUT_CAME)
                pConnection = decideOnArrivedInput(std::move(pConnection));
            // The others are deleted here.
            if (pConnection &&
                (outcome == TCPServerPoller::INPUT_CAME || outcome == TCPServerPoller::OUTPUT_SENT))
                handToWorker(std::move(pConnection));
        },
        [this] { return awake.load() > 0; }, [this] { handListedOn(); },
        // A lane for each worker there can be, at most one a processor: a
        // lane that no worker can ever have would be looked in for nothing.
        std::min(processors, this->pParams->getMaxThreads())));
    pOutputSlots.reset(new TCPServerOutputSlots);
}

TCPServerDispatcher::State::~State() = default;

TCPServerDispatcher::TCPServerDispatcher(TCPServerConnectionFactory::Ptr pFactory, ThreadPool& threadPool,
                                         TCPServerParams::Ptr pParams)
    : _pState(std::make_unique<State>(*this, pFactory, threadPool, pParams))
{
}

TCPServerDispatcher::~TCPServerDispatcher()
{
    // Every connection goes before the state they count themselves off in.
    _pState->pPoller->stop();
    _pState->dropQueued();
    _pState->dropListed();
}

void TCPServerDispatcher::run()
{
    _pState->workerLoop();
}

void TCPServerDispatcher::State::workerLoop()
{
    // The reference this worker holds was put aside in startWorkerIfNeeded,
    // before the worker was started, so the dispatcher outlives a worker
    // that has not run yet. The worker is counted off, and the reference
    // given back, on every way out of the loop - also when the factory
    // fails.
    struct WorkerExit
    {
        State* pState;
        bool countedOff = false;
        std::shared_ptr<TCPServerDispatcher> pSelf;
        std::shared_ptr<IdleWorkers> pIdle;
        ServingMark mark;
        ~WorkerExit()
        {
            if (!countedOff)
            {
                ScopedLock<FastMutex> lock(pState->mutex);
                --pState->currentThreads;
            }
            pSelf.reset();
            std::lock_guard<std::mutex> lock(pIdle->mutex);
            const auto it = std::find(pIdle->marks.begin(), pIdle->marks.end(), &mark);
            if (it != pIdle->marks.end())
            {
                pIdle->marks.erase(it);
                tpServingMark = nullptr;
            }
            --pIdle->count;
            pIdle->changed.notify_all();
        }
    } exit{this, false, nullptr, nullptr, {}};
    // The worker counts as awake but while it waits for work.
    struct Awake
    {
        State& state;
        explicit Awake(State& s) : state(s) { ++state.awake; }
        ~Awake() { state.workerSleeps(); }
    } awakeWhileHere(*this);
    {
        ScopedLock<FastMutex> lock(mutex);
        KIVO_ASSERT(!startingWorkers.empty());
        exit.pSelf = std::move(startingWorkers.back());
        startingWorkers.pop_back();
    }
    exit.pIdle = pIdleWorkers;
    {
        std::lock_guard<std::mutex> lock(exit.pIdle->mutex);
        exit.pIdle->marks.push_back(&exit.mark);
        tpServingMark = &exit.mark;
    }
    // The sockets this worker has wait first join its lane, where it looks
    // for input before any other.
    struct InLane
    {
        TCPServerPoller& poller;
        ~InLane() { poller.leaveLane(); }
    } inLane{*pPoller};

    const std::chrono::milliseconds idleTime(pParams->getThreadIdleTime().totalMilliseconds());
    for (;;)
    {
        // Queued connections first, so that new ones are not passed over;
        // then those whose input has come, listed or taken straight from
        // the poller; only then a wait.
        pPoller->joinLane();
        AutoPtr<Notification> pNotification(takeQueued());
        const bool servedReady = !pNotification && serveReady();
        bool timedOut = false;
        if (!pNotification && !servedReady)
        {
            workerSleeps();
            std::vector<std::unique_ptr<TCPServerConnection>> ready;
            pNotification = waitForWork(idleTime, timedOut, ready);
            // What was handed to this worker, which no other can serve,
            // comes first: input that came with it to the worker's lane is
            // listed for whichever worker looks next.
            if (pNotification)
            {
                list(ready.begin(), ready.end());
                TCPServerPoller::keepReadyStorage(ready);
            }
            else
                serveFirstAndList(std::move(ready));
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
                pConnectionFactory->createConnection(pAccepted->socket()));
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

void TCPServerDispatcher::State::serveNew(std::unique_ptr<TCPServerConnection> pConnection)
{
    {
        ScopedLock<FastMutex> lock(mutex);
        --queuedNew;
    }
    queueRoom.notify_one();
    owner.beginConnection();
    TCPServerConnection::State::of(*pConnection).pDispatcher = &owner;
    serve(std::move(pConnection));
}

Notification* TCPServerDispatcher::State::takeQueued()
{
    // Every worker comes here after each request: the queue's lock is taken
    // only by a worker that claimed one of the notifications queued.
    int count = queued;
    while (count > 0)
    {
        if (queued.compare_exchange_weak(count, count - 1))
        {
            Notification* pNotification = queue.dequeueNotification();
            // Handed to a waiting worker meanwhile, which counts it off.
            if (!pNotification)
                ++queued;
            return pNotification;
        }
    }
    return nullptr;
}

void TCPServerDispatcher::State::dropQueued()
{
    // One at a time, each released outside the queue's lock: a connection
    // object counts itself off under the mutex, which is taken before the
    // queue's lock (queueNew, workerShouldEnd), never after it.
    for (AutoPtr<Notification> pDropped(queue.dequeueNotification()); pDropped;
         pDropped = queue.dequeueNotification())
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
    return _pState->pOutputSlots->claim(client, _pState->pParams->getMaxSendingConnections(),
                                        _pState->pParams->getMaxSendingConnectionsPerClient());
}

bool TCPServerDispatcher::State::workerShouldEnd(bool idle)
{
    // A worker that has just served goes on, unless stopped: no lock for
    // the common case.
    if (!idle && !stopped)
        return false;
    ScopedLock<FastMutex> lock(mutex);
    if (stopped || (idle && currentThreads > 1 && queue.empty()))
    {
        --currentThreads;
        return true;
    }
    return false;
}

void TCPServerDispatcher::State::startWorkerIfNeeded()
{
    if (currentThreads >= pParams->getMaxThreads())
        return;
    startingWorkers.push_back(owner.shared_from_this());
    workerStarts();
    try
    {
        threadPool.startWithPriority(pParams->getThreadPriority(), owner, WORKER_THREAD_NAME);
        ++currentThreads;
    }
    catch (Exception&)
    {
        // No thread free: the connection waits for a busy worker.
        startingWorkers.pop_back();
        workerEnds();
    }
}

void TCPServerDispatcher::enqueue(const StreamSocket& socket)
{
    if (!_pState->pConnectionFactory->takeAccepted(socket, shared_from_this()))
        _pState->queueNew(new TCPConnectionNotification(socket));
}

void TCPServerDispatcher::enqueue(std::unique_ptr<TCPServerConnection> pConnection)
{
    _pState->queueNew(new ConnectionObjectNotification(std::move(pConnection), true));
}

void TCPServerDispatcher::State::queueNew(Notification* pNotification)
{
    // Released after the lock when refused: a connection object goes with
    // it.
    Notification::Ptr pHeld(pNotification);
    std::unique_lock<FastMutex> lock(mutex);
    // A full queue holds the accept thread a moment before it refuses: the
    // workers take new connections quickly now that none keeps one while
    // it is idle, and a burst of clients waits in the listen backlog
    // meanwhile instead of being turned away.
    queueRoom.wait_for(lock, ACCEPT_GRACE, [this] { return stopped || queuedNew < pParams->getMaxQueued(); });
    if (!stopped && queuedNew < pParams->getMaxQueued())
    {
        // Counted until a worker takes it, also when handed over at once.
        ++queuedNew;
        bool idleLeft = false;
        if (!handToIdleOrQueue(pHeld.duplicate(), idleLeft))
            startWorkerIfNeeded();
    }
    else
    {
        ++refusedConnections;
    }
}

void TCPServerDispatcher::stop()
{
    {
        ScopedLock<FastMutex> lock(_pState->mutex);
        _pState->stopped = true;
    }
    _pState->queueRoom.notify_all();
    _pState->pPoller->stop();
    _pState->dropQueued();
    _pState->dropListed();
    _pState->queued = 0;
    _pState->wakeIdleWorkers();
}

void TCPServerDispatcher::waitForIdleWorkers()
{
    _pState->waitForIdleWorkers();
}

int TCPServerDispatcher::currentThreads() const
{
    ScopedLock<FastMutex> lock(_pState->mutex);
    return _pState->currentThreads;
}

int TCPServerDispatcher::totalConnections() const
{
    ScopedLock<FastMutex> lock(_pState->mutex);
    return _pState->totalConnections;
}

int TCPServerDispatcher::currentConnections() const
{
    ScopedLock<FastMutex> lock(_pState->mutex);
    return _pState->currentConnections;
}

int TCPServerDispatcher::maxConcurrentConnections() const
{
    ScopedLock<FastMutex> lock(_pState->mutex);
    return _pState->maxConcurrentConnections;
}

int TCPServerDispatcher::queuedConnections() const
{
    return _pState->queue.size();
}

int TCPServerDispatcher::refusedConnections() const
{
    ScopedLock<FastMutex> lock(_pState->mutex);
    return _pState->refusedConnections;
}

const TCPServerParams& TCPServerDispatcher::params() const
{
    return *_pState->pParams;
}

void TCPServerDispatcher::beginConnection()
{
    ScopedLock<FastMutex> lock(_pState->mutex);
    ++_pState->totalConnections;
    ++_pState->currentConnections;
    if (_pState->currentConnections > _pState->maxConcurrentConnections)
        _pState->maxConcurrentConnections = _pState->currentConnections;
}

void TCPServerDispatcher::endConnection()
{
    ScopedLock<FastMutex> lock(_pState->mutex);
    --_pState->currentConnections;
}

} // namespace Net
} // namespace Kivo
