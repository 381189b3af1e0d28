#ifndef KIVO_NET_TCPSERVERPOLLER_H
#define KIVO_NET_TCPSERVERPOLLER_H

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
class TCPServerPoller : private Runnable
{
public:
    using Clock = std::chrono::steady_clock;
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

    // Tells whether workers are up that look for input themselves after
    // each connection they serve (takeReady).
    using WorkersLook = std::function<bool()>;

    // While workersLook says so, the thread leaves input to the workers and
    // only keeps the deadlines, except that it takes the input itself when
    // no worker has looked for a while (they may all be busy for long):
    // input it takes costs a hand-off to a worker, which a worker that
    // takes it itself saves. workersStalled, when given, is called on the
    // thread each time it found that no worker looked for a rest, before
    // it takes the input itself.
    TCPServerPoller(Handback handback, WorkersLook workersLook,
                    std::function<void()> workersStalled = nullptr);
    ~TCPServerPoller() override;

    // Watches the connection's socket until input arrives or the deadline
    // passes. Gives the connection back when its input is there already
    // (or its socket cannot be watched). After stop() the connection is
    // deleted at once. One-shot, the socket is watched only while the
    // connection waits, which costs a call on the epoll set each time but
    // wakes no thread while a worker serves the connection; otherwise it
    // stays watched, edge-triggered.
    std::unique_ptr<TCPServerConnection> add(std::unique_ptr<TCPServerConnection> pConnection,
                                             Clock::time_point deadline, bool oneShot);
    // Sends the connection's pending output as far as the socket takes it
    // now, on the calling thread. Gives the connection back when all went
    // out; deletes it when the output failed; otherwise keeps it until the
    // rest went out, sent as the socket drains by whichever of the server's
    // threads finds the room.
    std::unique_ptr<TCPServerConnection> addOutput(std::unique_ptr<TCPServerConnection> pConnection);
    // Ends the thread and deletes the connections still waiting; a
    // connection being handed back meanwhile still reaches the handback.
    void stop();
    // Connections waiting now.
    int size() const;
    // The deadline of a wait of the microseconds given from now; none for 0
    // (no limit), or for a wait beyond what the clock can count.
    static Clock::time_point deadlineAfter(Timespan::TimeDiff microseconds);
    // Whether input arrives on the connection's socket within the time,
    // waiting on the calling thread.
    static bool inputWithin(TCPServerConnection& connection, std::chrono::microseconds time);
    // For a worker with nothing queued: connections whose input has
    // arrived (at most the number given, and at most 64), taken without
    // waiting and without the poller's thread, so that a busy server passes
    // no connection through that thread. What is not taken stays for the
    // next worker that looks. Counts as a look (see workersLook). With a
    // wait, the calling worker sleeps in the epoll set for at most that
    // long until some input is there.
    std::vector<std::unique_ptr<TCPServerConnection>>
    takeReady(int most, std::chrono::microseconds wait = std::chrono::microseconds(0));
    // Told when workersLook has just turned false: the thread watches the
    // input again.
    void workersAsleep();
    // Told by a worker that found input without asking the poller: it
    // counts as a look.
    void workerLooked() { ++_looks; }

private:
    struct Deadline
    {
        Clock::time_point when;
        int fd;
        std::uint32_t serial;
        bool operator>(const Deadline& other) const { return when > other.when; }
    };
    // What the poller knows of one descriptor of its shard.
    struct Slot
    {
        // The connection waiting on it, if any.
        std::unique_ptr<TCPServerConnection> pConnection;
        int fd = -1;
        Clock::time_point deadline;
        std::uint32_t serial = 0;
        // It waits for room for its output, not for input.
        bool sending = false;
        // Its input was reported while its connection was being served
        // (edge-triggered only): the connection goes straight back when it
        // asks to wait, and otherwise waits for the next report without a
        // look.
        bool signalled = false;
        // It is watched edge-triggered, not one-shot.
        bool edgeTriggered = false;
    };
    // The waiting connections are spread by descriptor over shards with a
    // lock each, so that workers parking and taking connections seldom meet.
    struct Shard
    {
        std::mutex mutex;
        // Indexed by descriptor / SHARDS: a look costs no hashing.
        std::vector<Slot> slots;
        int waiting = 0;
        std::priority_queue<Deadline, std::vector<Deadline>, std::greater<Deadline>> deadlines;
        // The first of the deadlines (steady clock ticks), read by the thread
        // without the lock: it locks only the shards that have one due.
        std::atomic<Clock::rep> earliest{Clock::time_point::max().time_since_epoch().count()};

        // Under the lock: the slot of the descriptor, made when missing.
        Slot& slot(int fd);
        // Under the lock: the slot of the descriptor, or null.
        Slot* find(int fd);
        // Under the lock: has the connection wait on fd; what waited there
        // before is deleted.
        void park(int fd, std::unique_ptr<TCPServerConnection> pConnection, Clock::time_point deadline,
                  std::uint32_t serial, bool sending);
        // Under the lock: takes the connection waiting on fd with the serial
        // (any serial for 0), removing it; null when there is none.
        std::unique_ptr<TCPServerConnection> take(int fd, std::uint32_t serial);
        // Under the lock: watches a wait's deadline.
        void addDeadline(const Deadline& deadline);
        // Under the lock: drops the deadlines of connections that left, once
        // they outnumber the waiting ones.
        void pruneDeadlines();
        // Under the lock, after the deadlines changed.
        void updateEarliest();
    };
    enum
    {
        SHARDS = 16
    };

    void run() override;
    // Starts the thread unless it runs, or the poller stopped.
    void startThread();
    // The serial of a new wait: never ANY_SERIAL.
    std::uint32_t newSerial();
    Shard& shardOf(int fd) { return _shards[fd % SHARDS]; }
    void wake();
    // Wakes the thread when the deadline comes before it would wake.
    void wakeFor(Clock::time_point deadline);
    // What an event of the socket carries: its descriptor and the serial of
    // the wait that armed it.
    static std::uint64_t eventData(int fd, std::uint32_t serial);
    // The connections of the events that are not the wake-up, which only
    // the thread drains: those with input (ready), and those with room for
    // their output (sending). An edge-triggered event for a connection that
    // is not waiting is remembered for it.
    void takeEvents(const void* events, int count, bool drainWake,
                    std::vector<std::unique_ptr<TCPServerConnection>>& ready,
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
    // workers look for input; true when they did not look meanwhile.
    bool rest(std::chrono::milliseconds time);

    Handback _handback;
    WorkersLook _workersLook;
    std::function<void()> _workersStalled;
    // Whether the thread rests (rest), and how often workers looked for
    // input (takeReady).
    std::atomic<bool> _resting;
    std::atomic<std::uint64_t> _looks;
    WakeableEpoll _epoll;
    Shard _shards[SHARDS];
    std::atomic<std::uint32_t> _nextSerial;
    // Until when the thread sleeps (steady clock ticks): an earlier
    // deadline wakes it.
    std::atomic<Clock::rep> _sleepUntil;
    std::atomic<bool> _stopped;
    std::mutex _startMutex;
    std::atomic<bool> _started;
    Thread _thread;
};

} // namespace Net
} // namespace Kivo

#endif
