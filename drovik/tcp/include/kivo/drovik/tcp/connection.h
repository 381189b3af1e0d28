#ifndef KIVO_DROVIK_TCP_CONNECTION_H
#define KIVO_DROVIK_TCP_CONNECTION_H

#include "kivo/autoptr.h"
#include "kivo/basicevent.h"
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
    // pieces of a started frame may still come 500 ms apart). Sends nothing until run starts.
    Connection(const Kivo::Net::StreamSocket& socket, ConnectionMode mode);

    ConnectionMode mode() const { return _mode; }
    ConnectionState state() const { return _state; }
    bool secure() const;
    // The socket's addresses as they were when it was handed over.
    Kivo::Net::SocketAddress localAddress() const;
    Kivo::Net::SocketAddress remoteAddress() const;

    // 0 (the default) means never close for idleness.
    Kivo::Timespan getIdleTimeout() const;
    void setIdleTimeout(const Kivo::Timespan& timeout);
    // The longest time the peer's whole HELO frame may take to arrive,
    // however it trickles in; 2 seconds unless set before run starts.
    Kivo::Timespan getHandshakeTimeout() const;
    void setHandshakeTimeout(const Kivo::Timespan& timeout);

    // How to tell whether other connections wait for this one's thread (a
    // server's queue). While they do, a connection without traffic and
    // without a message in progress for the give-way time-out ends itself:
    // one that has carried no frame since its handshake at once (without
    // BYE), a used one in an orderly close. Peers that only shake hands or
    // keep idle connections open cannot keep others out. A routine that may
    // pause (runUntilIdle) pauses instead whenever it can. Set before run.
    void giveWayWhen(std::function<bool()> othersWaiting);
    // 1 second unless set.
    Kivo::Timespan getGiveWayTimeout() const;
    void setGiveWayTimeout(const Kivo::Timespan& timeout);

    // True once the handshake has completed, also long after the end.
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
    // hands in run.
    Greeting greetPeer();
    // Requests an orderly close; only acts when established.
    void close();
    // Ends the connection without BYE; only acts when established.
    void abort();

    // Capability codes announced in the HELO; add them before run starts.
    void addCapability(UInt32 capability);
    bool hasCapability(UInt32 capability) const;
    bool peerHasCapability(UInt32 capability) const;

    // A channel number for an outgoing request or event: never 0, ascending,
    // reused only after wrapping around and only once released.
    UInt32 allocChannel();
    void releaseChannel(UInt32 channel);

    void pushFrameHandler(FrameHandler::Ptr pHandler);
    // Removes the oldest entry that is this handler.
    void popFrameHandler(FrameHandler::Ptr pHandler);

    // Sends one frame of a message; requires STATE_ESTABLISHED.
    void sendFrame(Frame::Ptr pFrame);
    // Gives a received frame back to the frame pool.
    void returnFrame(Frame::Ptr pFrame);

    // The reader routine: handshake, frame loop, close. Never throws.
    void run() override;
    // The reader routine for a runner that can wait for the peer's next
    // bytes without a thread (a TCP server's poller): as run, but it pauses,
    // returning true with the connection kept as it is, once nothing has
    // come within the receive poll and no thread needs the reading (a
    // thread the reading was handed to gives it back when it finds nothing
    // to read). Called again once bytes have arrived, or after close or
    // abort (which make a paused connection's socket readable), it goes on
    // where it stopped. False once the routine has ended. Never throws.
    bool runUntilIdle();
    // For a paused routine: how long the runner may wait for bytes before
    // the idle time-out passes, at least a microsecond; 0 without an idle
    // time-out (no limit).
    Kivo::Timespan idleTimeLeft() const;
    // Whether the connection has been without traffic for its idle
    // time-out; never without one.
    bool idleTimeoutExpired() const;
    // Ends a paused routine on a thread that must not wait for the peer (the
    // runner's wait for bytes ran into the idle time-out, or the runner
    // stops): an established connection is closed with a BYE sent without
    // waiting for room, for the peer's answer or for a thread that is
    // sending (the connection is then aborted, its socket shut down), then
    // the socket is closed and the events fire as run fires them. Waits on
    // no lock that a thread sending to the peer holds. Does nothing unless
    // paused.
    void endPaused();
    // Runs the reader routine on a thread of the pool. The connection stays
    // alive until the routine has ended, whoever else lets go of it.
    void startOn(Kivo::ThreadPool& pool);

    // Lets frame handlers serve messages on the reading thread
    // (serveInline), handing the reading over to threads of the pool when
    // that takes a while. Set before run.
    void allowHandOff(Kivo::ThreadPool& pool);
    // For a frame handler, on the thread that is reading frames: runs work
    // right here, so a short message needs no other thread. Should work
    // last longer than a few milliseconds, a thread of the hand-off pool
    // takes over reading frames meanwhile, and the connection's other
    // channels are served on. False, without running work, when no
    // hand-off pool was allowed.
    bool serveInline(const std::function<void()>& work);

protected:
    ~Connection() override;

    // The routine; true when it paused (mayPause, see runUntilIdle).
    bool runImpl(bool mayPause);
    // runImpl with its exceptions logged; false after one.
    bool runGuarded(bool mayPause);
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

    // A thread of the hand-off pool goes on reading frames; the caller is
    // the reading thread or stands in for it. The pool's exception when it
    // has no free thread.
    void handOffReading();
    // Called by the watch: hands the reading over when work served inline
    // has run for at least threshold microseconds by now.
    void handOffIfServingSince(Kivo::Timestamp::TimeVal now, Kivo::Timestamp::TimeVal threshold);
    // The serving thread, once the work begun at since has run; waits while
    // the watch hands the reading over.
    void endInline(Kivo::Timestamp::TimeVal since);

    // A channel stream counts the message it carries, so an idle
    // connection is told from one waiting for a method to finish.
    friend class ChannelStreamBuf;
    void messageOpened() { ++_openMessages; }
    void messageClosed() { --_openMessages; }
    // On a client connection a thread that waits for frames of its own
    // reads the socket itself while nobody else does, so the frame it waits
    // for wakes it directly; the reader routine steps aside while callers
    // wait and for a moment after. Elsewhere it waits on the queue. Null
    // after the time-out, or at once when the connection has ended.
    Frame::Ptr awaitFrame(FrameQueue& queue, const Kivo::Timespan& timeout);
    // A queue took a frame: callers waiting in awaitFrame look again.
    friend class FrameQueue;
    void frameQueued();
    // Whether the reader routine may read now; waits a while when not.
    bool routineMayRead();
    void routineDoneReading();
    Frame::Ptr receiveFrameWithin(const Kivo::Timespan& timeout);
    // Receives a frame within the time-out and dispatches it; a failure
    // aborts the connection. Whether a frame came. A frame that pOwnQueue
    // would be offered first goes to pOwnFrame instead.
    bool receiveAndDispatch(const Kivo::Timespan& timeout, FrameQueue* pOwnQueue = nullptr,
                            Frame::Ptr* pOwnFrame = nullptr);
    // Whether the frame goes to this queue before any other handler: it
    // is the newest handler and takes the frame.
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
    // routine that waits for it. The last reader sets _readingEnded.
    ReadEnd readFrames(UInt64 turn, bool mayPause);
    // Handshake (unless greetPeer answered it), then established.
    void establish();
    // After the reading has ended: BYE exchange when closing, socket closed,
    // events. Without awaitPeer the BYE goes only when the socket takes it at
    // once, and the peer's answer is not awaited.
    void finish(bool awaitPeer);
    // The routine's thread once its reading was handed over: waits until the
    // reading has ended (false) or come back to it (true, turn set).
    bool awaitReadingBack(UInt64& turn);
    // A follower that found nothing to read: hands the reading back when
    // the pausing routine waits for it.
    bool giveReadingBack(UInt64 turn);
    // Whether the reading can stop until the socket is readable: on the
    // reading thread.
    bool mayWaitWithoutThread() const;
    // Marks the routine paused unless the connection has left the
    // established state meanwhile (or it may not wait without a thread).
    bool pause();
    // A paused routine learns of close or abort through its socket.
    void wakePaused();
    // From the established state to the state given (close, abort), waking
    // a paused routine; nothing in any other state.
    void leaveEstablished(ConnectionState state);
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
    void writeFrame(const Frame& frame, const char* what);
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
    // While the HELO is read: the monotonic time by which it must be in;
    // 0 otherwise. Only the reader thread uses it.
    Kivo::Timestamp::TimeVal _receiveDeadline;
    const ConnectionMode _mode;
    std::atomic<ConnectionState> _state;
    std::unique_ptr<FramePool> _pPool;
    std::vector<FrameHandler::Ptr> _handlers;
    // Received bytes not yet taken into frames: one read takes whatever
    // has arrived, often a whole frame or several. Reader only.
    std::vector<char> _received;
    std::size_t _receivedBegin;
    std::size_t _receivedEnd;
    Kivo::ThreadPool* _pHandOffPool;
    // When the work served inline began (monotonic), 0 when none runs or
    // the reading has been handed over for it, INLINE_HANDING_OVER while
    // the watch hands it over; the serving thread waits for the end of a
    // hand-over on the condition.
    static constexpr Kivo::Timestamp::TimeVal INLINE_HANDING_OVER = -1;
    std::atomic<Kivo::Timestamp::TimeVal> _inlineSince;
    std::mutex _inlineMutex;
    std::condition_variable _inlineHandedOver;
    // Which reading thread's turn it is; a hand-off moves it on.
    std::atomic<UInt64> _readerTurn;
    // Guarded by _turnMutex: whether the reading has ended; whether the
    // routine's thread waits for the reading to end or come back (only a
    // routine that may pause takes it back), and the turn given back.
    std::mutex _turnMutex;
    std::condition_variable _turnChanged;
    bool _readingEnded;
    bool _routineAwaitsReading;
    UInt64 _turnGivenBack;
    // Set by the routine: whether it pauses; read by followers.
    std::atomic<bool> _routineMayPause;
    // Whether the handshake is behind the routine; routine only.
    bool _established;
    // Whether the routine has paused and waits for a runner to call it
    // again; guarded by _pauseMutex, which close and abort take to wake it.
    std::mutex _pauseMutex;
    bool _paused;
    // Who reads frames from the socket; guarded by _readMutex.
    enum Reader
    {
        READER_NONE,
        READER_ROUTINE,
        READER_CALLER
    };
    const bool _callersRead;
    std::mutex _readMutex;
    std::condition_variable _callerWake;
    // Only ever waited on with a time-out: callers do not wake the routine.
    std::condition_variable _routineWake;
    Reader _reader;
    int _callersWaiting;
    Kivo::Timestamp::TimeVal _lastCallerRead;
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
    Kivo::Timestamp::TimeVal _greetingDeadline;
    Kivo::Event _ready;
    Kivo::Logger& _logger;
    // Taken at construction: the reader thread closes the socket at the
    // end while other threads may still ask for the addresses.
    const Kivo::Net::SocketAddress _localAddress;
    const Kivo::Net::SocketAddress _remoteAddress;
    const bool _secure;
    mutable Kivo::FastMutex _mutex;
    PooledRun<Connection> _pooledRun;
};

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
