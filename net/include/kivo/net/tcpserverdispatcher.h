#ifndef KIVO_NET_TCPSERVERDISPATCHER_H
#define KIVO_NET_TCPSERVERDISPATCHER_H

#include "kivo/mutex.h"
#include "kivo/net/streamsocket.h"
#include "kivo/net/tcpserverconnectionfactory.h"
#include "kivo/net/tcpserverparams.h"
#include "kivo/notificationqueue.h"
#include "kivo/runnable.h"
#include "kivo/threadpool.h"

#include <atomic>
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
//                                               handBack; its deadline
//                                               passed: inputWaitExpired, then
//                                               deleted or waiting anew) or
//                                               any worker (takeReady, spin)
//   listed         the dispatcher's ready list  a worker: takeListed (served)
//   sending        a shard of the poller        whichever of the server's
//                                               threads finds room (all went
//                                               out: handBack; failed or
//                                               stalled: deleted)
//
// handBack hands a connection to the idle worker chosen under _idleMutex or
// queues it, and starts a worker when none was idle and fewer than max
// threads run.
//
// The rule that a connection with input is served: its input is seen
// either by a worker, which looks in the poller (takeReady) after every
// connection it served and for SPIN before it sleeps, or by the poller's
// thread, which leaves input to the workers only while at least one is
// awake (_awake > 0) and one of them looked within the poller's REST;
// the last worker to fall asleep wakes the thread (workersAsleep). A worker
// takes every connection with input from one look: it serves the first and
// lists the others, which every worker takes in turn before it looks in
// the poller again (and none sleeps while any is listed). A connection the
// poller's thread found ready goes to an idle worker, to a new one, or to
// the queue, which every worker empties before it looks for input. So a
// connection with input waits at most until some worker has finished the
// connection it serves, and a worker gives up a connection whose client
// does not keep up (the give-way time-outs of the connections).

namespace Kivo
{
namespace Net
{

class TCPServerPoller;
class TCPServerOutputSlots;

// Queues accepted connections and serves them on pool threads. Workers are
// started only when none is waiting, up to max threads, and keep taking
// connections until they have been idle while others run. A connection that
// waits for its client to send more (TCPServerConnection::resumeOnInput)
// waits in the dispatcher's poller, without a worker, and is queued again
// once input arrives. A connection that leaves output to be sent as its
// socket drains (TCPServerConnection::resumeAfterOutput) waits in the
// dispatcher's poller too, also without a worker, and is queued again once the
// output went out. A factory may take an accepted socket over and queue the
// connection object it made itself, after a first word with the client
// (TCPServerConnectionFactory::takeAccepted).
//
// Owned through std::shared_ptr (make it with std::make_shared): the server
// and every worker hold a reference, so the last of them to go deletes it.
class TCPServerDispatcher : public Runnable, public std::enable_shared_from_this<TCPServerDispatcher>
{
public:
    // Missing parameters get the defaults; max threads 0 becomes the pool's
    // capacity (in the parameter object shared with the caller).
    TCPServerDispatcher(TCPServerConnectionFactory::Ptr pFactory, ThreadPool& threadPool,
                        TCPServerParams::Ptr pParams);
    // Stops the poller, deleting the connections waiting in it.
    ~TCPServerDispatcher() override;

    // The worker loop.
    void run() override;

    // Queues the connection, or refuses it (closing it) when max queued new
    // connections still wait after a grace of a second. Connections waiting
    // in the poller, and those queued again after it, do not count: they
    // were accepted before. The factory may take the socket over first
    // (TCPServerConnectionFactory::takeAccepted).
    void enqueue(const StreamSocket& socket);
    // Queues a new connection whose object its factory made when it took
    // the socket over, under the same rule; a refused one is deleted.
    void enqueue(std::unique_ptr<TCPServerConnection> pConnection);
    // For a factory that took the socket over: keeps the new connection's
    // object in the poller, without a worker, until its first input comes
    // (TCPServerConnection::inputArrived then decides) or the timeout (0:
    // no limit) passes, when it is deleted. It counts as a current
    // connection from now on.
    void awaitFirstInput(std::unique_ptr<TCPServerConnection> pConnection, const Timespan& timeout);
    // Drops the queued connections and those waiting in the poller, and
    // wakes every waiting worker; does not wait for workers that are serving
    // a connection.
    void stop();
    // After stop(): waits until every worker that is not serving a
    // connection has ended and given back its reference, so that none is
    // left behind by an owner that goes.
    void waitForIdleWorkers();

    int currentThreads() const;
    int totalConnections() const;
    // Connections open now: being served, queued again or waiting for input.
    int currentConnections() const;
    int maxConcurrentConnections() const;
    // Connections waiting for a worker: new ones and those with input.
    int queuedConnections() const;
    int refusedConnections() const;
    const TCPServerParams& params() const { return *_pParams; }

protected:
    void beginConnection();
    void endConnection();

private:
    friend class TCPServerConnection;

    TCPServerDispatcher(const TCPServerDispatcher&) = delete;
    TCPServerDispatcher& operator=(const TCPServerDispatcher&) = delete;

    // Under the mutex: whether the calling worker should end, counting it off
    // when it should: when stopped, or when it waited its idle time for
    // nothing while others run and nothing is queued. A connection served
    // is often one request now, so a worker does not end just because the
    // queue is empty after it.
    bool workerShouldEnd(bool idle);
    // Under the mutex: starts a worker when fewer than max threads run
    // (the caller found none waiting).
    void startWorkerIfNeeded();
    // Queues the notification of a new connection when there is room within
    // the grace, else refuses it.
    void queueNew(Notification* pNotification);
    // A worker begins serving a new connection taken from the queue.
    void serveNew(std::unique_ptr<TCPServerConnection> pConnection);
    // Hands the notification to a waiting worker (true), or queues it when
    // none waits (false); idleLeft tells whether another worker still waits.
    bool queueOrHand(Notification* pNotification, bool& idleLeft);
    // A worker with nothing to do waits at most the time for a notification
    // handed to it; null when the time passed (timedOut), when something was
    // queued before it began to wait, or on stop(). The worker counts as
    // awake again when it returns.
    Notification* waitForWork(std::chrono::milliseconds time, bool& timedOut);
    // Runs the connection; afterwards hands it to the poller when it left
    // output, to the poller when it asked to be resumed on input, else
    // deletes it.
    void serve(std::unique_ptr<TCPServerConnection> pConnection);
    // A queued notification, or null; the caller owns its reference.
    Notification* takeQueued();
    // Serves a connection whose input has come: the first listed, else the
    // first of all that the poller has ready, listing the others; false
    // when there is none.
    bool serveReady();
    // The first connection listed, or null.
    std::unique_ptr<TCPServerConnection> takeListed();
    // Lists connections with input, for the workers to take in turn.
    void list(std::vector<std::unique_ptr<TCPServerConnection>>::iterator begin,
              std::vector<std::unique_ptr<TCPServerConnection>>::iterator end);
    // Deletes the listed connections, outside the list's lock.
    void dropListed();
    // Serves the first connection taken from the poller and lists the
    // others; false when none was taken.
    bool serveTaken(std::vector<std::unique_ptr<TCPServerConnection>> ready);
    // For a worker with nothing to do: waits a moment in the poller's epoll
    // set for input before it sleeps on its own, so that input coming
    // meanwhile wakes this thread alone, and serves the first connection
    // that has some; false when none came (or another worker waits there
    // already, or a new connection is queued).
    bool spin();
    // A worker goes to wait for the queue.
    void workerSleeps();
    // Deletes the queued connections, outside the queue's lock.
    void dropQueued();
    // From the poller: queues a connection that has input, or deletes it.
    void handBack(std::unique_ptr<TCPServerConnection> pConnection, bool ready);
    // A connection whose awaited input has come, as its inputArrived asks:
    // given back to be served, or null when it waits on or was dropped.
    std::unique_ptr<TCPServerConnection> inputCame(std::unique_ptr<TCPServerConnection> pConnection);
    // A slot for the pending output of a connection on the socket.
    std::shared_ptr<void> claimOutputSlot(const StreamSocket& socket);
    // Workers that hold a reference and serve no connection, waited for by
    // waitForIdleWorkers.
    void idleWorkerEnters();
    void idleWorkerLeaves();

    TCPServerParams::Ptr _pParams;
    // Changed under the mutex; read without it where a stale value only
    // costs a moment's wait.
    std::atomic<int> _currentThreads;
    int _totalConnections;
    std::atomic<int> _currentConnections;
    int _maxConcurrentConnections;
    int _refusedConnections;
    // New connections in the queue, against max queued.
    int _queuedNew;
    // Read without the mutex on every turn of a worker.
    std::atomic<bool> _stopped;
    // A worker waiting for work, on its own stack.
    struct IdleWorker;
    // The workers waiting, the last to begin at the back. With more
    // connections than workers it is handed the next notification, so that
    // the others stay asleep and end after their idle time when the work
    // does not need them; otherwise the one at the front is, as a queue
    // would. A notification goes to the queue only when none waits, and
    // the lock is never held while a thread is woken.
    std::mutex _idleMutex;
    std::deque<IdleWorker*> _idleWorkers;
    // Notifications in the queue, read without its lock.
    std::atomic<int> _queued;
    // Workers not waiting for work: serving, or about to look for
    // input themselves. While there are any, the poller's thread leaves
    // input to them.
    std::atomic<int> _awake;
    // Workers spinning (spin).
    std::atomic<int> _spinners;
    // Connections taken from the poller with input, beyond the one the
    // taking worker serves: every worker takes the first before it asks
    // the poller again. Their count is read without the lock.
    std::mutex _listMutex;
    std::deque<std::unique_ptr<TCPServerConnection>> _readyList;
    std::atomic<int> _listed;
    TCPServerConnectionFactory::Ptr _pConnectionFactory;
    ThreadPool& _threadPool;
    mutable FastMutex _mutex;
    // Signalled when a new connection leaves the queue.
    std::condition_variable_any _queueRoom;
    // References for workers started but not yet running, each taken by
    // the worker as it starts.
    std::vector<std::shared_ptr<TCPServerDispatcher>> _startingWorkers;
    // Shared with the workers, so that one can report leaving after it gave
    // back what may be the last reference to the dispatcher.
    struct IdleWorkers
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::atomic<int> count{0};
    };
    std::shared_ptr<IdleWorkers> _pIdleWorkers;
    // Destroyed first: the connections it and the queue hold count
    // themselves off through the members above.
    NotificationQueue _queue;
    std::unique_ptr<TCPServerPoller> _pPoller;
    std::unique_ptr<TCPServerOutputSlots> _pOutputSlots;
};

} // namespace Net
} // namespace Kivo

#endif
