#ifndef KIVO_NET_TCPSERVERDISPATCHERSTATE_H
#define KIVO_NET_TCPSERVERDISPATCHERSTATE_H

// The TCP server's hand-off machine: how a connection passes between the
// queue, the workers, the poller and the list of connections with input.

#include "kivo/mutex.h"
#include "kivo/net/tcpserverdispatcher.h"
#include "kivo/notification.h"
#include "kivo/notificationqueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

// Who owns a connection, and who may move it on. A connection object is
// held by exactly one owner at a time, through a std::unique_ptr (or the
// notification that carries it); only its owner moves it, and every move
// hands the pointer over under the receiver's lock or through the queue.
//
//   state          held by                      moved on by (to)
//   -------------  ---------------------------  -------------------------------
//   accepted       a factory that took the      that factory, on its own
//                  socket over (takeAccepted)   terms: enqueue (queued), or
//                                               awaitFirstInput (waiting)
//   queued         the queue, or the slot of    a worker: takeQueued or
//                  the idle worker handed it    waitForWork (served)
//   served         the stack of one worker      that worker only: run() again
//                  (serve)                      (input within LINGER), the
//                                               poller (waiting or sending),
//                                               or deleted
//   waiting        a shard of the poller        the poller's thread (its input
//                                               came: inputArrived, then
//                                               handToWorker; its deadline
//                                               passed: inputWaitExpired, then
//                                               deleted or waiting anew) or
//                                               a worker: the one of its lane
//                                               (takeOwnReady, or parked
//                                               there: waitForWork), or any
//                                               for a lane without one
//                                               (takeUnowned)
//   listed         a ready list                 a worker: takeListed (served),
//                                               or the poller's thread when no
//                                               worker looked (handListedOn)
//   sending        a shard of the poller        whichever of the server's
//                                               threads finds room (all went
//                                               out: handToWorker; failed or
//                                               stalled: deleted)
//
// handToWorker hands a connection to the idle worker chosen under idleMutex
// or queues it, and starts a worker when none was idle and fewer than max
// threads run.
//
// The rule that a connection with input is served: its socket waits in a
// lane of the poller, and its input is seen either by the lane's worker,
// which looks in its lane after every connection it served, waits there
// for BRIEF_WAIT when it found nothing, and then parks there until input or
// a hand-over wakes it; or by a worker without a lane, which looks in the
// lanes that have no worker (takeUnowned); or by the poller's thread. That
// thread takes the input of a lane whose worker did not look in it for
// LANE_LOOK_PERIODS of its WORKER_LOOK_PERIOD (it is busy with a long
// request), of a lane without a worker after one period, and, while no
// worker is awake (awake == 0), that of every lane without a worker at
// once; the last worker to fall asleep wakes the thread (workersAsleep). A
// worker takes every connection with input from one look: it serves the
// first and lists the others, which it takes in turn before it looks in its
// lane again, and which the other workers take when they have nothing of
// their own (none sleeps while any is listed; when no worker looked in any
// lane for a period, the poller's thread hands them on). A connection the
// poller's thread found ready goes to an idle worker, to a new one, or to
// the queue, which every worker empties before it looks for input. So a
// connection with input waits at most until its lane's worker has finished
// the connection it serves, or for a few periods when that takes long, and
// a worker gives up a connection whose client does not keep up (the
// give-way time-outs of the connections).
//
// Locks, always taken in this order and never the other way round: mutex,
// then idleMutex, then the queue's own lock (or the pool's, to start a
// worker). The ready lists' locks, the poller's locks and the idle workers' count lock
// are taken with no other lock held, and nothing is locked while one of
// them is held. No lock is held while a worker is woken, nor while a
// connection is deleted (it counts itself off under mutex).

namespace Kivo
{
namespace Net
{

class TCPServerPoller;
class TCPServerOutputSlots;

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

struct TCPServerDispatcher::State
{
    // Any thread, from the dispatcher's constructor.
    State(TCPServerDispatcher& owner, TCPServerConnectionFactory::Ptr pFactory, ThreadPool& threadPool,
          TCPServerParams::Ptr pParams);
    ~State();
    // The dispatcher's state. Any thread.
    static State& of(TCPServerDispatcher& dispatcher) { return *dispatcher._pState; }

    // The workers and new connections (tcpserverdispatcher.cpp).

    // The worker loop: a pool thread the dispatcher started.
    void workerLoop();
    // Under no lock: whether the calling worker should end, counting it off
    // when it should: when stopped, or when it waited its idle time for
    // nothing while others run and nothing is queued. A connection served
    // is often one request now, so a worker does not end just because the
    // queue is empty after it. A worker.
    bool workerShouldEnd(bool idle);
    // Under mutex: starts a worker when fewer than max threads run (the
    // caller found none waiting). Any thread.
    void startWorkerIfNeeded();
    // Queues the notification of a new connection when there is room within
    // the grace, else refuses it. Takes mutex. Any thread.
    void queueNew(Notification* pNotification);
    // A worker begins serving a new connection taken from the queue.
    void serveNew(std::unique_ptr<TCPServerConnection> pConnection);
    // A queued notification, or null; the caller owns its reference. A
    // worker.
    Notification* takeQueued();
    // Deletes the queued connections, outside the queue's lock. Any thread.
    void dropQueued();

    // Parking idle workers (tcpserverworkerparking.cpp).

    // A worker waiting for work, on its own stack.
    struct IdleWorker;
    // Hands the notification to a waiting worker (true), or queues it when
    // none waits (false); idleLeft tells whether another worker still
    // waits. Takes idleMutex, then the queue's lock. Any thread.
    bool handToIdleOrQueue(Notification* pNotification, bool& idleLeft);
    // A worker with nothing to do waits at most the time for a notification
    // handed to it; null when the time passed (timedOut), when something was
    // queued or listed before it began to wait, or on stop(). The worker
    // counts as awake again when it returns. A worker.
    // A worker with a lane of the poller's waits in it, and returns early
    // with the connections whose input came there (ready).
    Notification* waitForWork(std::chrono::milliseconds time, bool& timedOut,
                              std::vector<std::unique_ptr<TCPServerConnection>>& ready);
    // Wakes a waiting worker taken off the list, in its lane when it waits
    // in one (-1 when not): the last the caller does with it.
    void wakeIdle(IdleWorker& idle, int lane);
    // A worker goes to wait for work.
    void workerSleeps();
    // Wakes every waiting worker with nothing, at stop().
    void wakeIdleWorkers();
    // Workers that hold a reference and serve no connection are waited for
    // by waitForIdleWorkers: the workers that hold one are counted as they
    // start and end (workerStarts, workerEnds), and each running worker
    // marks, on a cache line of its own, whether it serves a connection,
    // which it does for every request (a count of them all, changed by
    // every worker for every request, would pass its line between the
    // processors). Any thread.
    struct alignas(64) ServingMark
    {
        std::atomic<bool> serving{false};
    };
    void workerStarts();
    void workerEnds();
    void waitForIdleWorkers();
    // The mark of the worker the calling thread runs, or null.
    static inline thread_local ServingMark* tpServingMark = nullptr;

    // Connections with input (tcpserverreadyinput.cpp).

    // Runs the connection; afterwards hands it to the poller when it left
    // output, to the poller when it asked to be resumed on input, else
    // deletes it. A worker.
    void serve(std::unique_ptr<TCPServerConnection> pConnection);
    // Serves a connection whose input has come: the first listed, else the
    // first of all that the poller has ready, listing the others; false
    // when there is none. A worker.
    bool serveReady();
    // The first connection listed on the lists given (the calling thread's
    // own, the others, or all); null when there is none. Any of the
    // server's threads.
    enum Lists
    {
        OWN_LIST,
        OTHER_LISTS,
        ALL_LISTS,
    };
    std::unique_ptr<TCPServerConnection> takeListed(Lists lists);
    // Lists connections with input, for the workers to take in turn. A
    // worker.
    void list(std::vector<std::unique_ptr<TCPServerConnection>>::iterator begin,
              std::vector<std::unique_ptr<TCPServerConnection>>::iterator end);
    // Deletes the listed connections, outside the list's lock. Any thread.
    void dropListed();
    // Serves the first connection taken from the poller and lists the
    // others; false when none was taken. A worker.
    bool serveFirstAndList(std::vector<std::unique_ptr<TCPServerConnection>> ready);
    // A connection whose awaited input has come, as its inputArrived asks:
    // given back to be served, or null when it waits on or was dropped.
    // Any of the server's threads.
    std::unique_ptr<TCPServerConnection>
    decideOnArrivedInput(std::unique_ptr<TCPServerConnection> pConnection);
    // Hands a connection with input (or whose output went out) to an idle
    // worker or the queue, starting a worker when needed; after stop() it
    // is deleted. Any of the server's threads.
    void handToWorker(std::unique_ptr<TCPServerConnection> pConnection);
    // Hands every listed connection to a worker (handToWorker): when no
    // worker has looked for input for a while. The poller's thread.
    void handListedOn();

    TCPServerDispatcher& owner;
    TCPServerParams::Ptr pParams;
    // Changed under mutex; read without it where a stale value only costs
    // a moment's wait.
    std::atomic<int> currentThreads;
    int totalConnections;
    std::atomic<int> currentConnections;
    int maxConcurrentConnections;
    int refusedConnections;
    // New connections in the queue, against max queued.
    int queuedNew;
    // Read without mutex on every turn of a worker.
    std::atomic<bool> stopped;
    // The workers waiting, the last to begin at the back. With more
    // connections than workers it is handed the next notification, so that
    // the others stay asleep and end after their idle time when the work
    // does not need them; otherwise the one at the front is, as a queue
    // would. A notification goes to the queue only when none waits, and
    // the lock is never held while a thread is woken.
    std::mutex idleMutex;
    std::deque<IdleWorker*> idleWorkers;
    // Notifications in the queue, read without its lock.
    std::atomic<int> queued;
    // Workers not waiting for work: serving, or about to look for
    // input themselves. While there are any, the poller's thread leaves
    // input to them.
    std::atomic<int> awake;
    // The processors the server's threads may run on: more workers than
    // that are woken for input only by the poller's thread, when the awake
    // ones have not looked for a while (a handler that takes long).
    const int processors;
    // Connections taken from the poller with input, beyond the one the
    // taking worker serves: every worker takes one listed before it asks
    // the poller again. A worker lists them on a list of its own, and takes
    // from its own first, so that workers that take from lists seldom meet
    // at a lock (on one list they met at it for nearly every request with
    // a thousand connections); a worker whose list is empty takes from the
    // others'. Their counts are read without the locks.
    // Each list has cache lines of its own: a worker that looks at the
    // counts of the others' lists does not take their lines from them.
    struct alignas(64) ReadyList
    {
        std::mutex mutex;
        std::deque<std::unique_ptr<TCPServerConnection>> connections;
        std::atomic<int> count{0};
    };
    enum
    {
        READY_LISTS = 16
    };
    ReadyList readyLists[READY_LISTS];
    // Whether any connection is listed, read without the locks: a sum of
    // the lists' counts, where one count of all would be a word that every
    // worker changes for every request. Any thread.
    bool anyListed() const;
    TCPServerConnectionFactory::Ptr pConnectionFactory;
    ThreadPool& threadPool;
    mutable FastMutex mutex;
    // Signalled when a new connection leaves the queue.
    std::condition_variable_any queueRoom;
    // References for workers started but not yet running, each taken by
    // the worker as it starts.
    std::vector<std::shared_ptr<TCPServerDispatcher>> startingWorkers;
    // Shared with the workers, so that one can report leaving after it gave
    // back what may be the last reference to the dispatcher.
    struct IdleWorkers
    {
        std::mutex mutex;
        std::condition_variable changed;
        // Workers that hold a reference: started and not yet ended.
        std::atomic<int> count{0};
        // Under mutex: the marks of the workers that run.
        std::vector<const ServingMark*> marks;
        // Under mutex: how many of them hold a reference and serve no
        // connection.
        int idle() const;
    };
    std::shared_ptr<IdleWorkers> pIdleWorkers;
    // Destroyed first: the connections it and the queue hold count
    // themselves off through the members above.
    NotificationQueue queue;
    std::unique_ptr<TCPServerPoller> pPoller;
    std::unique_ptr<TCPServerOutputSlots> pOutputSlots;
};

} // namespace Net
} // namespace Kivo

#endif
