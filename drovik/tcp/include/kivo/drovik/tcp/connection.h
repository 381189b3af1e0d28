#ifndef KIVO_DROVIK_TCP_CONNECTION_H
#define KIVO_DROVIK_TCP_CONNECTION_H

#include "kivo/autoptr.h"
#include "kivo/basicevent.h"
#include "kivo/deadline.h"
#include "kivo/drovik/attributedobject.h"
#include "kivo/drovik/tcp/frame.h"
#include "kivo/drovik/tcp/framehandler.h"
#include "kivo/drovik/tcp/pooledrun.h"
#include "kivo/event.h"
#include "kivo/logger.h"
#include "kivo/mutex.h"
#include "kivo/net/socketaddress.h"
#include "kivo/net/streamsocket.h"
#include "kivo/runnable.h"
#include "kivo/timespan.h"
#include "kivo/timestamp.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

class FramePool;
class FrameQueue;

// One end of a TCP connection of the framework's binary protocol. Its reader
// routine (run) shakes hands with HELO frames (unless greetPeer answered a
// server-mode peer before), then receives frames and offers them to a stack
// of frame handlers until the connection is closed with BYE frames or
// aborted. Any thread may send frames, allocate channels
// and push or pop handlers. Reference counted; hold it through AutoPtr.
//
// Threads: each function below says which threads may call it. "Before run"
// means the thread that made the connection, before it hands it to the
// thread that runs the routine; "the reading thread" the one whose turn it
// is to read frames (the routine's, a caller's or a follower's, see
// Reading).
//
// Locks: a thread holding one of these takes only those after it, in this
// order: the connection manager's, the inline watch's, _readingMutex, then
// a frame queue's (a caller looks at its queue, and the reading thread fills
// a waiting caller's, under _readingMutex) or the hand-off pool's (a
// follower starts under it). _mutex and _sendMutex are
// each held alone, with no other lock of the connection, and never while
// the socket is read or written (_sendMutex is held while a frame left for
// the writer is logged and while the socket is closed, which does not wait); the frame pool's
// lock comes last of all: nothing is taken under it.
class Connection : public Kivo::Runnable, public Kivo::Drovik::AttributedObject
{
public:
    using Ptr = Kivo::AutoPtr<Connection>;

    enum ConnectionMode
    {
        MODE_CLIENT = 0, // opened here; sends its HELO first
        MODE_SERVER = 1  // accepted here; answers the peer's HELO
    };

    enum ConnectionState
    {
        STATE_INITIAL = 0,
        STATE_HANDSHAKE = 1,
        STATE_ESTABLISHED = 2,
        STATE_CLOSING_LOCAL = 3,
        STATE_CLOSING_PEER = 4,
        STATE_ABORTED = 5,
        STATE_CLOSED = 6
    };

    enum
    {
        PROTOCOL_MAJOR_VERSION = 1,
        PROTOCOL_MINOR_VERSION = 0,
        HELO_FRAME_BUFFER_SIZE = 64,
        // The HELO payload: version, reserved, count and up to 12 codes.
        HELO_FIXED_PAYLOAD_SIZE = 4,
        POOL_CAPACITY = 256,
        POOL_PEAK_CAPACITY = 4096
    };

    // Fired on the reader thread with the connection as argument.
    Kivo::BasicEvent<Ptr> connectionEstablished;
    Kivo::BasicEvent<Ptr> connectionClosing;
    Kivo::BasicEvent<Ptr> connectionClosed;
    Kivo::BasicEvent<Ptr> connectionAborted;

    // Takes a connected socket; sets TCP no-delay, a 500 ms send time-out
    // and a receive time-out of 200 ms (the reader's polling interval; the
    // pieces of a started frame may still come 500 ms apart). Sends nothing
    // until run starts. Threads: any.
    Connection(const Kivo::Net::StreamSocket& socket, ConnectionMode mode);

    // Threads: any.
    ConnectionMode mode() const { return _mode; }
    // Threads: any; the state may change at once after.
    ConnectionState state() const { return _state; }
    // Threads: any.
    bool secure() const;
    // The socket's addresses as they were when it was handed over. Threads:
    // any.
    Kivo::Net::SocketAddress localAddress() const;
    Kivo::Net::SocketAddress remoteAddress() const;

    // 0 (the default) means never close for idleness. Threads: any.
    Kivo::Timespan getIdleTimeout() const;
    void setIdleTimeout(const Kivo::Timespan& timeout);
    // The longest time the peer's whole HELO frame may take to arrive,
    // however it trickles in; 2 seconds unless set before run starts.
    // Threads: any (set before run).
    Kivo::Timespan getHandshakeTimeout() const;
    void setHandshakeTimeout(const Kivo::Timespan& timeout);

    // How to tell whether other connections wait for this one's thread (a
    // server's queue). While they do, a connection without traffic and
    // without a message in progress for the give-way time-out ends itself:
    // one that has carried no frame since its handshake at once (without
    // BYE), a used one in an orderly close. Peers that only shake hands or
    // keep idle connections open cannot keep others out. A routine that may
    // pause (serveUntilIdle) pauses instead whenever it can. Threads: before
    // run; the function is called on the reading thread.
    void giveWayWhen(std::function<bool()> othersWaiting);
    // 1 second unless set. Threads: any.
    Kivo::Timespan getGiveWayTimeout() const;
    void setGiveWayTimeout(const Kivo::Timespan& timeout);

    // True once the handshake has completed, also long after the end.
    // Threads: any but the routine's.
    bool waitReady(const Kivo::Timespan& timeout);

    enum Greeting
    {
        GREETING_WAITING, // the peer's HELO has not all arrived yet
        GREETING_DONE,    // answered: run begins established
        GREETING_FAILED   // the handshake failed, and was logged as run logs it
    };
    // A server-mode connection, before run and without waiting: takes the
    // peer's HELO once the whole frame has arrived, checks it and answers
    // with this side's HELO, so that the peer's handshake does not wait for
    // the thread that runs the connection. The handshake time-out counts
    // from the first call; once it has passed without a whole HELO, the
    // handshake fails. A connection that was not answered this way shakes
    // hands in run. Threads: before run, one at a time.
    Greeting greetPeer();
    // Requests an orderly close; only acts when established. Threads: any.
    void close();
    // Ends the connection without BYE; only acts when established.
    // Threads: any.
    void abort();

    // Capability codes announced in the HELO; add them before run starts.
    // Threads: any.
    void addCapability(UInt32 capability);
    bool hasCapability(UInt32 capability) const;
    bool peerHasCapability(UInt32 capability) const;

    // A channel number for an outgoing request or event: never 0, ascending,
    // reused only after wrapping around and only once released. Threads:
    // any.
    UInt32 allocChannel();
    void releaseChannel(UInt32 channel);

    // Threads: any; a frame being dispatched meanwhile is offered to the
    // handlers as they were when it came.
    void pushFrameHandler(FrameHandler::Ptr pHandler);
    // Removes the oldest entry that is this handler. Threads: any.
    void popFrameHandler(FrameHandler::Ptr pHandler);
    // pushFrameHandler and popFrameHandler for a channel's frame queue,
    // which needs no look at what kind of handler it is. Threads: any.
    void pushFrameQueue(const Kivo::AutoPtr<FrameQueue>& pQueue);
    void popFrameQueue(const FrameQueue& queue);

    // Sends one frame of a message; requires STATE_ESTABLISHED. Frames of
    // one thread go out in the order sent. Threads: any.
    void sendFrame(Frame::Ptr pFrame);
    // Gives a received frame back to the frame pool. Threads: any.
    void returnFrame(Frame::Ptr pFrame);

    // The reader routine: handshake, frame loop, close. Never throws.
    // Threads: the one that runs the connection (startOn's pool thread, or
    // a thread of the caller's), once.
    void run() override;
    // The reader routine for a runner that can wait for the peer's next
    // bytes without a thread (a TCP server's poller): as run, but it pauses,
    // returning true with the connection kept as it is, once nothing has
    // come within the receive poll and no thread needs the reading (a
    // thread the reading was handed to gives it back when it finds nothing
    // to read). Called again once bytes have arrived, or after close or
    // abort (which make a paused connection's socket readable), it goes on
    // where it stopped. False once the routine has ended. Never throws.
    // Threads: the runner's workers, one at a time, never with run.
    bool serveUntilIdle();
    // For a paused routine: how long the runner may wait for bytes before
    // the idle time-out passes, at least a microsecond; 0 without an idle
    // time-out (no limit). Threads: any.
    Kivo::Timespan idleTimeLeft() const;
    // Whether the connection has been without traffic for its idle
    // time-out; never without one. Threads: any.
    bool idleTimeoutExpired() const;
    // Ends a paused routine on a thread that must not wait for the peer (the
    // runner's wait for bytes ran into the idle time-out, or the runner
    // stops): an established connection is closed with a BYE sent without
    // waiting for room, for the peer's answer or for a thread that is
    // sending (the connection is then aborted, its socket shut down), then
    // the socket is closed and the events fire as run fires them. Waits on
    // no lock that a thread sending to the peer holds. Does nothing unless
    // paused. Threads: the runner's (its poller, or whoever stops it), while
    // no worker is in serveUntilIdle.
    void endPaused();
    // Runs the reader routine on a thread of the pool. The connection stays
    // alive until the routine has ended, whoever else lets go of it.
    // Threads: before run, once.
    void startOn(Kivo::ThreadPool& pool);

    // Lets frame handlers serve messages on the reading thread
    // (serveInline), handing the reading over to threads of the pool when
    // that takes a while. Threads: before run.
    void allowHandOff(Kivo::ThreadPool& pool);
    // For a frame handler, on the thread that is reading frames: runs work
    // right here, so a short message needs no other thread. Should work
    // last longer than a few milliseconds, a thread of the hand-off pool
    // takes over reading frames meanwhile, and the connection's other
    // channels are served on. False, without running work, when no
    // hand-off pool was allowed. While more whole frames are buffered behind
    // this one, the frames work sends here wait for the write of the last
    // reply. Threads: the reading thread, in a frame handler.
    bool serveInline(const std::function<void()>& work);

protected:
    ~Connection() override;

    // The routine; true when it paused (mayPause, see serveUntilIdle).
    bool serveConnection(bool mayPause);
    // serveConnection with its exceptions logged; false after one.
    bool serveConnectionLogged(bool mayPause);
    void sendHELO();
    void receiveHELO();
    void sendBYE();
    void receiveBYE();
    void sendProtocolFrame(Frame::Ptr pFrame);
    // Null when nothing arrived within 200 milliseconds.
    Frame::Ptr receiveFrame();
    int receiveNBytes(void* buffer, int length);
    void processFrame(Frame::Ptr pFrame);

private:
    class Follower;
    class InlineWatch;

    // Called by the watch: hands the reading over to a thread of the
    // hand-off pool when work served inline has run for at least threshold
    // microseconds by now.
    void handOffIfServingSince(Kivo::Timestamp::TimeVal now, Kivo::Timestamp::TimeVal threshold);
    // The serving thread, once the work begun at since has run; held: the
    // frames it sent were held back (sent once the reading is another's).
    // Never throws.
    void endInline(Kivo::Timestamp::TimeVal since, bool held);
    // Adds a handler, or removes the oldest entry that is it.
    void addHandler(FrameHandler::Ptr pHandler, const FrameQueue* pQueue);
    void removeHandler(const FrameHandler* pHandler);

    // A channel stream counts the message it carries, so an idle
    // connection is told from one waiting for a method to finish.
    friend class ChannelStreamBuf;
    void messageOpened() { ++_openMessages; }
    void messageClosed() { --_openMessages; }
    // allocChannel and pushFrameQueue under one lock: the queue, held by
    // its stream alone and off the handler stack, takes the frames of the
    // new channel. Returns the channel.
    UInt32 allocChannelFor(Kivo::AutoPtr<FrameQueue>& pQueue);
    // popFrameQueue and releaseChannel under one lock.
    void releaseChannelOf(const FrameQueue& queue, UInt32 channel);
    // With _mutex held; ownChannel: a queue for a channel this side
    // allocated (see _newestOtherHandler).
    UInt32 allocChannelLocked();
    void releaseChannelLocked(UInt32 channel);
    void addHandlerLocked(FrameHandler::Ptr pHandler, const FrameQueue* pQueue, bool ownChannel = false);
    void removeHandlerLocked(const FrameHandler* pHandler);
    // On a client connection a thread that waits for frames of its own
    // reads the socket itself while nobody else does, so the frame it waits
    // for wakes it directly; the reader routine steps aside while callers
    // wait and for a moment after. Elsewhere it waits on the queue. Null
    // after the time-out, or at once when the connection has ended. A
    // waiting caller is woken only for a frame of its own queue, to take
    // over the reading from the one thread that hands it on, or when the
    // connection ends: many callers on one connection do not all wake for
    // each frame.
    Frame::Ptr awaitFrame(FrameQueue& queue, const Kivo::Timespan& timeout);
    // The queue took a frame: the caller waiting for it looks again.
    friend class FrameQueue;
    void frameQueued(const FrameQueue& queue);
    // On the reading thread of a client connection: puts the frame straight
    // into the queue of the waiting caller that it goes to first (see
    // takesFirst), without a look at the handler stack, and wakes that
    // caller as frameQueued does. False when no waiting caller's queue takes
    // it first, or the queue is full (the handlers' way waits for room).
    bool queuedForCaller(const Frame::Ptr& pFrame);
    // Whether the frame goes to this queue before any other handler: it is
    // the newest handler, or the queue of a channel this side allocated
    // (no other queue takes that channel's frames) pushed after every
    // handler that is not such a queue; and it takes the frame.
    bool takesFirst(const FrameQueue& queue, const Frame& frame) const;
    // A caller waiting in awaitFrame: the record of its thread. It is woken
    // after the lock has been let go, so that it need not wait for the lock
    // at once; the record goes only once no thread is about to wake it.
    // Defined where it is used (the reading turn's file).
    struct CallerWait;
    // With _readingMutex held (lock): the caller's queue took a frame; the
    // caller is woken, or (a caller reading a batch) its wake deferred.
    void callerFrameQueued(CallerWait* pCaller, std::unique_lock<std::mutex>& lock);
    // Wakes a caller chosen with _readingMutex held, once lock is let go.
    static void wake(CallerWait* pCaller, std::unique_lock<std::mutex>& lock);
    static void wake(CallerWait* const* pCallers, std::size_t count, std::unique_lock<std::mutex>& lock);
    // With _readingMutex held: up to count callers whose wake was deferred,
    // oldest first, now no longer deferred.
    std::size_t takeReadyCallers(CallerWait** pCallers, std::size_t count);
    // With _readingMutex held: the caller that has waited longest, to take
    // over the reading now free; null when none waits.
    CallerWait* nextReader() const;
    // With _readingMutex held: every waiting caller looks again (the
    // connection has ended).
    void wakeAllCallers();
    enum ReadingTurn
    {
        TURN_READ,  // read now
        TURN_WAIT,  // callers read: ask again (after a wait)
        TURN_PASSED // the turn has passed to another thread
    };
    // The reading thread of turn, before each read: whether it reads now.
    // The routine of a client connection takes the reading from OPEN, or
    // waits a while for callers.
    ReadingTurn takeReadingTurn(UInt64 turn);
    // The routine of a client connection after its read: back to OPEN.
    void routineDoneReading();
    Frame::Ptr receiveFrameWithin(const Kivo::Timespan& timeout);
    // Receives a frame within the time-out and dispatches it; a failure
    // aborts the connection. Whether a frame came. A frame that pOwnQueue
    // would be offered first goes to pOwnFrame instead.
    bool receiveAndDispatch(const Kivo::Timespan& timeout, FrameQueue* pOwnQueue = nullptr,
                            Frame::Ptr* pOwnFrame = nullptr);
    // Whether the frame goes to this queue before any other handler: it
    // is the newest handler and takes the frame. By the queue's own
    // caller.
    bool offeredFirstTo(const FrameQueue& queue, const Frame& frame) const;

    enum ReadEnd
    {
        READ_ENDED,       // the connection left the established state
        READ_HANDED_OVER, // another thread's turn (or the routine's again)
        READ_IDLE         // mayPause: nothing came, nothing is buffered
    };
    // The frame loop of the thread whose turn to read it is; returns when
    // the connection leaves the established state, the reading was handed
    // over, or (mayPause, the routine only) nothing came within a receive
    // poll. A follower finding nothing gives the reading back to a pausing
    // routine that waits for it. The last reader ends the reading.
    ReadEnd readFrames(UInt64 turn, bool mayPause);
    // The reading thread of turn once the connection has left the
    // established state: ENDED, once no caller reads any more; false when
    // the turn had passed.
    bool endReading(UInt64 turn);
    // The routine's thread as it starts or resumes: a paused reading is its
    // own again. Returns its turn.
    UInt64 resumeReading();
    // Handshake (unless greetPeer answered it), then established.
    void establish();
    // After the reading has ended: BYE exchange when closing, socket closed,
    // events. Without awaitPeer the BYE goes only when the socket takes it at
    // once, and the peer's answer is not awaited.
    void finish(bool awaitPeer);
    // The routine's thread once its reading was handed over: waits until the
    // reading has ended (false) or come back to it (true, turn set); only a
    // routine that may take it back (mayPause) is given it.
    bool awaitReadingBack(UInt64& turn, bool mayPause);
    // A follower that found nothing to read: hands the reading back when
    // the pausing routine waits for it.
    bool giveReadingBack(UInt64 turn);
    // Whether the reading can stop until the socket is readable: on the
    // reading thread.
    bool mayWaitWithoutThread() const;
    // From ROUTINE to PAUSED unless the connection has left the
    // established state meanwhile (or it may not wait without a thread).
    bool pause();
    // A paused routine learns of close or abort through its socket.
    void wakePaused();
    // From the established state to the state given (close, abort), waking
    // a paused routine; nothing in any other state.
    void leaveEstablished(ConnectionState state);
    // Closes the socket, or shuts it down where a thread writes on it.
    void closeSocket();
    // The BYE, sent only if the socket takes it now and no other thread is
    // sending; false when one is (the socket is then shut down, and must
    // not be closed while that thread may still use it).
    bool sendBYEWithoutWaiting();
    // Whether received bytes wait, or the socket becomes readable in time.
    bool readable(const Kivo::Timespan& timeout);
    // Whether a wait for the next frame can be the receive itself: nothing
    // buffered, and the wait at least as long as the receive time-out.
    bool waitsInReceive(const Kivo::Timespan& timeout) const;
    // Receives into the empty buffer, waiting up to the receive time-out;
    // false when nothing came.
    bool receiveWithin();
    // Reads until at least n bytes are buffered; header tells which
    // message to throw when the peer closes before the first byte.
    void fillBuffer(std::size_t n, bool header);
    // Sends the frame, or (another thread writing) leaves it to that
    // thread; established: only while the connection is.
    void send(const Frame& frame, const char* what, bool established);
    // Writes the frames held back (see serveInline) unless a thread is
    // writing, which sends them anyway.
    void sendHeldFrames();
    // sendHeldFrames where nothing may be thrown; a failed write has aborted
    // the connection.
    void sendHeldFramesNow();
    // With the send lock held and the writing role taken: lets go of the
    // lock and writes (see writeInRole).
    void write(std::unique_lock<std::mutex>& lock, const char* pBytes, int length);
    // With the writing role taken and the send lock not held: writes the
    // bytes given, then whatever frames wait, and gives the role up. A
    // failure with frames of others lost aborts the connection; it is
    // rethrown.
    void writeInRole(const char* pBytes, int length);
    // With the send lock held: takes the writing role unless a thread holds
    // it or the socket has been closed; state is the state word, as seen
    // last and afterwards.
    bool takeWritingRole(unsigned& state);
    // With the send lock held: gives the writing role up, waking the senders
    // that wait for it.
    void giveUpWritingRole(std::unique_lock<std::mutex>& lock);
    // Whether the receive buffer holds a whole frame (or a header announcing
    // a payload too large for any frame); reader only.
    bool wholeFrameBuffered() const;
    // The channel of the next buffered frame, whose header is whole; reader
    // only.
    UInt32 bufferedChannel() const;
    void logFrame(const Frame& frame, const char* what);
    void setState(ConnectionState state);
    // Without traffic and messages for the give-way time-out while others
    // wait.
    bool idleWhileOthersWait() const;
    // Waits for readable bytes until the receive deadline, if one is set;
    // TimeoutException when it passes first.
    void awaitDeadline();
    // Takes what has arrived on the socket, without waiting, until a whole
    // frame is buffered; whether one is (or its header announces a payload
    // too large for any frame, which reading it reports).
    bool frameArrived();

    Kivo::Net::StreamSocket _socket;
    std::atomic<Kivo::Timespan::TimeDiff> _idleTimeout;
    std::atomic<Kivo::Timespan::TimeDiff> _handshakeTimeout;
    // While the HELO is read: by when it must be in; never() otherwise.
    // Only the reader thread uses it.
    Kivo::Deadline _receiveDeadline;
    const ConnectionMode _mode;
    std::atomic<ConnectionState> _state;
    std::unique_ptr<FramePool> _pPool;
    std::vector<FrameHandler::Ptr> _handlers;
    // For each handler, the frame queue it is, or null: a frame is offered
    // only to the queue of its channel among the many of concurrent calls.
    std::vector<const FrameQueue*> _handlerQueues;
    // The newest handler's queue, or null: changed with the handlers, under
    // _mutex; read without it by a caller that waits on its own queue.
    std::atomic<const FrameQueue*> _newestQueue{nullptr};
    // For each handler, the order in which it was pushed, or 0 for the
    // queue of a channel this side allocated (which keeps its own order):
    // of these, the order of the newest, read without _mutex by the reading
    // thread. A frame of such a queue's channel goes to it first when the
    // queue is newer, however many queues of other channels there are.
    std::vector<UInt64> _handlerOrders;
    std::atomic<UInt64> _newestOtherHandler{0};
    UInt64 _handlersPushed = 0;
    // Received bytes not yet taken into frames: one read takes whatever
    // has arrived, often a whole frame or several. Reader only.
    std::vector<char> _received;
    std::size_t _receivedBegin;
    std::size_t _receivedEnd;
    Kivo::ThreadPool* _pHandOffPool;

    // Who reads frames from the socket: one state, with the data that goes
    // with it, guarded by _readingMutex. The lock is never held while
    // sending to or reading from the peer (nor while work runs), so the
    // poller's thread, which takes it to end or wake a paused routine,
    // never waits behind the peer.
    //
    //   state     who reads                 moved to, by whom (thread)
    //   --------  ------------------------  ------------------------------------
    //   OPEN      nobody this moment; a     ROUTINE: the routine, when no caller
    //             client connection         waits or read within the linger
    //             between two reads         CALLER: a waiting caller (its own)
    //   ROUTINE   the routine's thread,     OPEN: the routine after each read,
    //             turn _turn                on a client connection
    //                                       FOLLOWER (next turn): the watch,
    //                                       once work served inline runs long
    //                                       PAUSED: the routine that may pause,
    //                                       finding nothing (serveUntilIdle)
    //                                       ENDED: the routine, once the
    //                                       connection left the established
    //                                       state and no caller reads
    //   CALLER    one caller of a client    OPEN: that caller after its read
    //             connection (awaitFrame)
    //   FOLLOWER  the hand-off pool's       FOLLOWER (next turn): the watch, as
    //             thread of turn _turn;     from ROUTINE
    //             the routine's thread      ROUTINE (next turn): the follower,
    //             serves on, or waits       finding nothing while the routine's
    //             (_routineAwaits) for the  thread waits to take it back
    //             reading to come back      ENDED: the follower, as from
    //             or to end                 ROUTINE
    //   PAUSED    nobody: the runner (a     ROUTINE: serveUntilIdle again (a
    //             TCP server's poller)      worker, once bytes came or close or
    //             waits for bytes           abort shut the receiving side)
    //                                       ENDED: endPaused (the poller's
    //                                       thread, or whoever stops it)
    //   ENDED     nobody: the routine's     (final)
    //             thread (or endPaused)
    //             finishes
    //
    // A server connection starts in ROUTINE, a client one in OPEN. Close
    // and abort (any thread) move no reading state: they take the lock to
    // shut the receiving side of a PAUSED socket, which wakes its runner.
    // A thread whose turn has passed stops reading at its next
    // takeReadingTurn.
    enum Reading
    {
        READING_OPEN,
        READING_ROUTINE,
        READING_CALLER,
        READING_FOLLOWER,
        READING_PAUSED,
        READING_ENDED
    };
    std::mutex _readingMutex;
    // The routine's thread waits on it for the reading to come back or end,
    // for the last caller, and (timed only: callers do not wake it) while
    // callers read.
    std::condition_variable _routineWake;
    Reading _reading;
    // Whose turn it is (ROUTINE, FOLLOWER); a hand-off moves it on, under
    // the lock. Atomic: on a server connection the thread of the turn looks
    // at it without the lock (it is moved on from that thread only, or by
    // the watch while that thread serves work inline, which it ends under
    // the lock).
    std::atomic<UInt64> _turn;
    // FOLLOWER: the routine's thread waits to take the reading back (only a
    // routine that may pause does).
    bool _routineAwaits;
    // When the work that the reading thread serves inline began
    // (monotonic); 0 when none runs or the reading has been handed over for
    // it; INLINE_CLAIMED while the watch hands over for it. Stamped and
    // cleared by the reading thread without the lock, with a
    // compare-exchange as work ends; claimed and cleared by the watch under
    // the lock; atomic so that the watch may glance at it without the lock
    // before it looks again under it.
    std::atomic<Kivo::Timestamp::TimeVal> _inlineSince;
    static constexpr Kivo::Timestamp::TimeVal INLINE_CLAIMED = -1;
    // Callers waiting in awaitFrame, longest first, and when one last read
    // (monotonic).
    std::vector<CallerWait*> _callers;
    // Callers whose frame is queued and whose wake is still to come, oldest
    // first.
    std::vector<CallerWait*> _readyCallers;
    Kivo::Timestamp::TimeVal _lastCallerRead;
    // Whether callers read (a client connection); set at construction.
    const bool _callersRead;
    // Whether the handshake is behind the routine; routine only.
    bool _established;
    std::set<UInt32> _capabilities;
    std::set<UInt32> _peerCapabilities;
    // Sorted; a vector keeps its storage from one call to the next.
    std::vector<UInt32> _channelsInUse;
    UInt32 _nextChannel;
    std::atomic<Kivo::Timestamp::TimeVal> _lastActivity;
    std::function<bool()> _othersWaiting;
    std::atomic<Kivo::Timespan::TimeDiff> _giveWayTimeout;
    std::atomic<int> _openMessages;
    // Whether a frame arrived after the handshake; reader thread only.
    bool _used;
    // Set once greetPeer answered the peer; before run, by the thread that
    // then hands the connection to the one that runs it.
    bool _greeted;
    // By when the peer's HELO must have come; set by greetPeer's first call.
    std::optional<Kivo::Deadline> _greetingDeadline;
    Kivo::Event _ready;
    Kivo::Logger& _logger;
    // Taken at construction: the reader thread closes the socket at the
    // end while other threads may still ask for the addresses.
    const Kivo::Net::SocketAddress _localAddress;
    const Kivo::Net::SocketAddress _remoteAddress;
    const bool _secure;
    // Guards the handlers, channels, capabilities and the state's changes.
    // Never taken twice by one thread, nor while a frame is written.
    mutable std::mutex _mutex;
    // Guards the frames that wait for the writing role and the changes of
    // _sendState but two; never held while the socket is written. One
    // thread at a time writes (SEND_WRITING); frames other threads send
    // meanwhile wait in _pendingBytes, up to MAX_PENDING_BYTES, and the
    // writer sends them before it gives up the role.
    std::mutex _sendMutex;
    std::condition_variable _writerDone;
    // The writing role and what its holder must see to before it lets go of
    // it, in one word: a sender finding it 0 takes the role, and a writer
    // that finds it just SEND_WRITING after its write gives it up, each with
    // one compare-exchange and without the send lock. Every other change is
    // made under the send lock, so a writer that finds more than its role
    // takes the lock to see to it.
    std::atomic<unsigned> _sendState{0};
    static constexpr unsigned SEND_WRITING = 1; // a thread holds the role
    static constexpr unsigned SEND_PENDING = 2; // _pendingBytes holds frames
    static constexpr unsigned SEND_CLOSED = 4;  // the socket has been closed
    static constexpr unsigned SEND_WAITER = 8;  // one of the senders waiting for the role
    std::vector<char> _pendingBytes;
    // The writer's: the pending frames being written.
    std::vector<char> _flushBytes;
    // Frames held back wait in _pendingBytes with no thread writing.
    std::atomic<bool> _framesHeld{false};
    static constexpr std::size_t MAX_PENDING_BYTES = 64 * 1024;
    PooledRun<Connection> _pooledRun;
};

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
