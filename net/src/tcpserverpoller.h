#ifndef KIVO_NET_TCPSERVERPOLLER_H
#define KIVO_NET_TCPSERVERPOLLER_H

#include "kivo/deadline.h"
#include "kivo/net/tcpserverconnection.h"
#include "kivo/runnable.h"
#include "kivo/thread.h"
#include "wakeableepoll.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <vector>

namespace Kivo
{
namespace Net
{

// Holds the connections of a TCP server that wait without a thread: for
// input, or for room for the output they left (a file body, say). One
// thread watches all their sockets: it hands a connection back once input
// arrives (ready) or its deadline has passed (expired), and sends a
// connection's output as its socket drains, handing it back once all went
// out (ready) and deleting it when the output failed or its client took
// nothing for the stall timeout. The thread starts with the first
// connection; stop() ends it and deletes the connections still waiting.
//
// Its parts: waiting for input and the thread (tcpserverpoller_posix.cpp),
// the waiting connections and their deadlines per shard
// (tcpserverpollershard.cpp), and sending output (tcpserverpolleroutput_posix.cpp).
class TCPServerPoller : private Runnable
{
public:
    // Why a connection leaves the poller.
    enum Outcome
    {
        INPUT_CAME,    // to be served (TCPServerConnection::inputArrived first)
        WAIT_EXPIRED,  // to be deleted
        OUTPUT_SENT,   // to be served again
        OUTPUT_FAILED, // to be deleted: failed, or the client stalled
    };
    // Receives a connection that leaves the poller, on the thread that
    // found it, without the poller's lock.
    using Handback = std::function<void(std::unique_ptr<TCPServerConnection>, Outcome)>;

    // Tells whether workers are up that take input from the poller
    // themselves after each connection they serve (takeReady).
    using WorkersTakeInput = std::function<bool()>;

    // While workersTakeInput says so, the thread leaves input to the
    // workers and only keeps the deadlines, except that it takes the input
    // of a lane itself when no worker has looked in it for a while (they
    // may all be busy for long): input it takes costs a hand-off to a
    // worker, which a worker that takes it itself saves. workersStalled,
    // when given, is called on the thread each time it found that no worker
    // looked in any lane for a while, before it takes the input itself. Any
    // thread.
    //
    // The sockets are watched in lanes, an epoll set each with a worker of
    // its own (while there are workers enough), so that a connection stays
    // on the worker, and in the processor's cache, that serves it, and the
    // worker meets no other thread at its set's lock: a worker takes the
    // input of its lane (takeOwnReady), and waits there when it has nothing
    // to do (parkInOwnLane), woken by its sockets' input as well as by a
    // hand-over (wakeLane). A socket joins the lane of the worker that first
    // has it wait, or, from any other thread, the lanes that have a worker,
    // in turn. One set watches the lanes (and the thread's wake-up): the
    // thread takes what waits in a lane that no worker looked in for a while
    // (its worker is busy with a long request), and a look in it finds input
    // in any lane (takeReady; takeUnowned for the lanes without a worker).
    // At least 1 lane.
    TCPServerPoller(Handback handback, WorkersTakeInput workersTakeInput,
                    std::function<void()> workersStalled = nullptr, int lanes = 1);
    // Any thread but the poller's.
    ~TCPServerPoller() override;

    // Watches the connection's socket until input arrives or the deadline
    // passes. Gives the connection back when its input is there already
    // (or its socket cannot be watched). After stop() the connection is
    // deleted at once. One-shot, the socket is watched only while the
    // connection waits, which costs a call on the epoll set each time but
    // wakes no thread while a worker serves the connection; otherwise it
    // stays watched, edge-triggered. The thread that holds the connection.
    std::unique_ptr<TCPServerConnection> add(std::unique_ptr<TCPServerConnection> pConnection,
                                             Deadline deadline, bool oneShot);
    // Sends the connection's pending output as far as the socket takes it
    // now, on the calling thread. Gives the connection back when all went
    // out; deletes it when the output failed; otherwise keeps it until the
    // rest went out, sent as the socket drains by whichever of the server's
    // threads finds the room. The thread that holds the connection.
    std::unique_ptr<TCPServerConnection> addOutput(std::unique_ptr<TCPServerConnection> pConnection);
    // Ends the thread and deletes the connections still waiting; a
    // connection being handed back meanwhile still reaches the handback.
    // Any thread but the poller's.
    void stop();
    // Connections waiting now. Any thread.
    int size() const;
    // Whether input arrives on the connection's socket within the time,
    // waiting on the calling thread, which holds the connection.
    static bool inputWithin(TCPServerConnection& connection, std::chrono::microseconds time);
    // The processors the calling thread may run on (its affinity), at
    // least 1. Any thread.
    static int usableProcessors();
    // For a worker with nothing queued: connections whose input has
    // arrived (at most the number given, and at most 64), taken without
    // waiting and without the poller's thread, so that a busy server passes
    // no connection through that thread. What is not taken stays for the
    // next worker that looks. Counts as a look (see workersTakeInput). With
    // a wait, the calling worker sleeps in the epoll set for at most that
    // long until some input is there; the wait ends early, setting *pWoken,
    // when the thread's wake-up is up (it stays up until the thread takes
    // it, so a caller that waited again would return at once, again and
    // again). Any thread but the poller's.
    std::vector<std::unique_ptr<TCPServerConnection>>
    takeReady(int most, std::chrono::microseconds wait = std::chrono::microseconds(0),
              bool* pWoken = nullptr);
    // For a worker: the connections whose input has arrived in its own lane
    // (at most the number given, and at most 64), waiting at most the time
    // for some; none when the calling thread has no lane. Counts as a look.
    // Any thread but the poller's.
    std::vector<std::unique_ptr<TCPServerConnection>>
    takeOwnReady(int most, std::chrono::microseconds wait = std::chrono::microseconds(0));
    // The connections whose input has arrived in the lanes that have no
    // worker, without waiting (and without a system call when every lane
    // has one). Any thread but the poller's.
    std::vector<std::unique_ptr<TCPServerConnection>> takeUnowned(int most);
    // Gives the storage of a list of connections taken from the poller
    // (takeReady, takeOwnReady, takeUnowned, parkInOwnLane), all of them
    // moved out of it, to the calling thread's next such list: a worker
    // takes one for nearly every request, which would otherwise allocate
    // and free it each time. A list that still holds a connection is left
    // as it is. Any thread.
    static void keepReadyStorage(std::vector<std::unique_ptr<TCPServerConnection>>& ready);
    // Gives the calling worker thread a lane of its own until it leaves it,
    // when one has none: a lane has one worker, so that more workers than
    // lanes do not meet at its set's lock; a worker without a lane waits
    // for a hand-over. Again and again, while it has none. A worker of the
    // server.
    void joinLane();
    void leaveLane();
    // The calling thread's lane, or -1. Any thread.
    int ownLane() const;
    // Waits in the calling worker's own lane for at most the time: false
    // when the time passed with nothing; true when its sockets' input came
    // (the connections in ready) or the lane was woken (wakeLane). Counts
    // as a look. The lane's worker.
    bool parkInOwnLane(std::chrono::microseconds wait,
                       std::vector<std::unique_ptr<TCPServerConnection>>& ready);
    // Wakes the worker parked in the lane, or ends its next wait at once.
    // Any thread.
    void wakeLane(int lane);
    // For tests: every wait in an epoll set is timed in milliseconds, as on a
    // kernel without epoll_pwait2 (true), or the choice is made anew at the
    // next wait (false). Any thread.
    static void waitInMilliseconds(bool always);
    // Told when workersTakeInput has just turned false: the thread watches
    // the input again. Any thread.
    void workersAsleep();
    // Told by a worker that found input without asking the poller: it
    // counts as a look in its lane. Any thread.
    void countWorkerLook();

private:
    // A lane: an epoll set of sockets, with the wake-up of its worker.
    struct Lane
    {
        WakeableEpoll epoll;
        int fd() const { return epoll.fd(); }
        // How often a thread took input from it (or the worker whose lane it
        // is found input without asking: countWorkerLook), and whether a
        // worker has it (under _startMutex; read without it where a stale
        // value costs a look).
        alignas(64) std::atomic<std::uint64_t> looks{0};
        std::atomic<bool> taken{false};
        // Whether its worker waits in it now: input there wakes that worker,
        // so the lane counts as looked in however long the wait lasts.
        std::atomic<bool> waitedIn{false};
        // Whether the poller's thread took its input because its worker did
        // not look (held by a long run), until that worker looks again: its
        // sockets move to the lanes of the workers that serve them, and new
        // ones go elsewhere.
        std::atomic<bool> busy{false};
        // What the lane's worker does on each look.
        void looked()
        {
            ++looks;
            if (busy.load(std::memory_order_relaxed))
                busy.store(false, std::memory_order_relaxed);
        }
    };
    // A worker's wait in its own lane, marked for the poller's thread.
    int waitInOwnLane(Lane& lane, void* events, int most, std::chrono::microseconds wait);
    // A wait's deadline in a shard's heap.
    struct Due
    {
        Deadline when;
        int fd;
        std::uint32_t serial;
        bool operator>(const Due& other) const { return when > other.when; }
    };
    // What the poller knows of one descriptor of its shard.
    struct Slot
    {
        // The connection waiting on it, if any.
        std::unique_ptr<TCPServerConnection> pConnection;
        int fd = -1;
        Deadline deadline;
        std::uint32_t serial = 0;
        // It waits for room for its output, not for input.
        bool sending = false;
        // Its input (or room) was reported while its connection was away,
        // being served or sending on a thread (edge-triggered only): the
        // connection goes straight back when it asks to wait, and otherwise
        // waits for the next report without a look.
        bool reportedWhileAway = false;
        // It is watched edge-triggered, not one-shot.
        bool edgeTriggered = false;
        // The lane it is watched in, and the lane's epoll set.
        int lane = 0;
        int laneFd = -1;
        // Its entry in the shard's heap of deadlines, if any: the serial
        // and deadline of the wait that made it. A later wait of the same
        // connection, edge-triggered, whose deadline is no earlier, takes
        // that entry over instead of adding one: when the entry comes due,
        // a wait that ends later is put back at its own deadline.
        bool dueQueued = false;
        std::uint32_t dueSerial = 0;
        Deadline dueWhen;
    };
    // The waiting connections are spread by descriptor over shards with a
    // lock each, so that workers parking and taking connections seldom
    // meet. Each function of a shard is called under its lock. Each shard
    // has cache lines of its own: a worker that parks a connection in one
    // does not take the lock of the next one from another worker.
    struct alignas(64) Shard
    {
        std::mutex mutex;
        // Indexed by descriptor / SHARDS: a look costs no hashing.
        std::vector<Slot> slots;
        int waiting = 0;
        std::priority_queue<Due, std::vector<Due>, std::greater<Due>> deadlines;
        // The first of the deadlines, read by the thread without the lock:
        // it locks only the shards that have one due.
        std::atomic<Deadline::TimeVal> earliest{Deadline::never().value()};

        // The slot of the descriptor, made when missing.
        Slot& slot(int fd);
        // The slot of the descriptor, or null.
        Slot* find(int fd);
        // Has the connection wait on fd; what waited there before is
        // deleted (none can: its socket would still be open).
        void park(int fd, std::unique_ptr<TCPServerConnection> pConnection, Deadline deadline,
                  std::uint32_t serial, bool sending);
        // Takes the connection waiting on fd with the serial (any serial
        // for EDGE_TRIGGERED_SERIAL), removing it; null when there is none.
        std::unique_ptr<TCPServerConnection> take(int fd, std::uint32_t serial);
        // Whether the connection waiting on fd waits for room.
        bool sendingOn(int fd);
        // Watches a wait's deadline, as the entry of its slot.
        void addDeadline(const Due& due);
        // Takes the connections whose deadline has come by now: those that
        // waited for input (expired) and those that waited for room
        // (stalled), with their descriptors (fds), which the caller takes
        // out of the epoll set.
        // The descriptors come in pairs: the socket's, then its lane's set.
        void takeDue(Deadline::TimeVal now, std::vector<std::unique_ptr<TCPServerConnection>>& expired,
                     std::vector<std::unique_ptr<TCPServerConnection>>& stalled, std::vector<int>& fds);
        // Drops the deadlines of connections that left, once they
        // outnumber the waiting ones.
        void pruneDeadlines();
        // After the deadlines changed.
        void updateEarliest();
    };
    enum
    {
        SHARDS = 16
    };
    // The serial of an edge-triggered socket's events: they stand for any
    // wait of its connection. A wait has another.
    static constexpr std::uint32_t EDGE_TRIGGERED_SERIAL = 0;

    void run() override;
    // Starts the thread unless it runs, or the poller stopped.
    void startThread();
    // The serial of a new wait: never EDGE_TRIGGERED_SERIAL.
    std::uint32_t newSerial();
    Shard& shardOf(int fd) { return _shards[fd % SHARDS]; }
    void wake();
    // Wakes the thread when the deadline comes before it would wake.
    void wakeFor(Deadline deadline);
    // What an event of the socket carries: its descriptor and the serial of
    // the wait that armed it.
    static std::uint64_t eventData(int fd, std::uint32_t serial);
    // Waits at most the time for events of the set (none for 0): the
    // number taken, or -1 on an error.
    static int waitInSet(int epollFd, void* events, int most, std::chrono::microseconds wait);
    // The lane a socket of the calling thread joins: its own, or the next in
    // turn that has a worker.
    int laneForNewSocket();
    // Has the slot's socket watched in the lane (under the shard's lock).
    void joinLaneOf(Slot& slot, int lane);
    // Takes the connections of the events of the calling worker's own lane,
    // draining its wake-up when among them.
    std::vector<std::unique_ptr<TCPServerConnection>> takeOwnLaneReady(Lane& lane, const void* events,
                                                                       int count);
    // The connections with input of the events of sockets; those with room
    // for their output send it (sendOutput).
    std::vector<std::unique_ptr<TCPServerConnection>> readyOf(const void* events, int count);
    // The events of the sockets of the lanes that the events of the set
    // watching them report ready (those lanes whose index take allows, null
    // for all), at most most of them, each lane's counted as a look; woken
    // tells whether the wake-up was among them. The number taken.
    int takeLaneEvents(const void* laneEvents, int laneCount, void* events, int most, bool& woken,
                       const std::function<bool(int)>& take);
    // The connections of the events of sockets: those with input (ready),
    // and those with room for their output (sending). An edge-triggered
    // event for a connection that is not waiting is remembered for it.
    void takeEvents(const void* events, int count, std::vector<std::unique_ptr<TCPServerConnection>>& ready,
                    std::vector<std::unique_ptr<TCPServerConnection>>& sending);
    // Sends what the socket takes of the connection's output now; hands
    // the connection back when all went out, deletes it when the output
    // failed, or has it wait for room again.
    void sendOutput(std::unique_ptr<TCPServerConnection> pConnection);
    // Under no lock: has the connection wait for room for its output, with
    // a stall deadline from now; the connection back when room was
    // reported meanwhile.
    std::unique_ptr<TCPServerConnection> awaitRoom(std::unique_ptr<TCPServerConnection> pConnection);
    // Leaves a connection whose output went out ready for its worker again:
    // blocking socket, no pending output.
    static void finishOutput(TCPServerConnection& connection);
    // A connection whose wait ran out: deleted, unless it asks to wait
    // longer (TCPServerConnection::inputWaitExpired).
    void expire(std::unique_ptr<TCPServerConnection> pConnection);

    // Waits on the thread's wake-up only, for at most the time, while the
    // workers take the input: awake ones, and (evenToParked) also when only
    // those parked in their lanes are left.
    void leaveInputToWorkers(std::chrono::milliseconds time, bool evenToParked);

    Handback _handback;
    WorkersTakeInput _workersTakeInput;
    std::function<void()> _workersStalled;
    // Whether the thread leaves input to the workers now
    // (leaveInputToWorkers).
    std::atomic<bool> _leavingInputToWorkers;
    WakeableEpoll _epoll;
    std::vector<std::unique_ptr<Lane>> _lanes;
    std::atomic<unsigned> _nextLane;
    // Lanes without a worker.
    std::atomic<int> _freeLanes;
    Shard _shards[SHARDS];
    std::atomic<std::uint32_t> _nextSerial;
    // Until when the thread sleeps: an earlier deadline wakes it.
    std::atomic<Deadline::TimeVal> _sleepUntil;
    std::atomic<bool> _stopped;
    std::mutex _startMutex;
    std::atomic<bool> _started;
    Thread _thread;
};

} // namespace Net
} // namespace Kivo

#endif
