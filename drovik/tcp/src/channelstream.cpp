/*
 * Carries one message as a run of frames on a connection's channel, behind standard output and
 * input streams. Written bytes gather in the ChannelStreamBuf and leave as frames; close marks the
 * last one. Read bytes come from a frame queue that the connection fills, or from one frame
 * holding the whole message. The stream classes wrap the buffer and serve message after message:
 * reopen starts one, and release ends it while keeping the frame or queue for the next. Output has
 * to be closed before it is released, since only close sends the end of the message.
 */
#include "kivo/drovik/tcp/channelstream.h"

#include "kivo/bugcheck.h"

#include <cstring>
#include <limits>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

namespace
{

// The input buffer keeps 4 bytes of put-back room in front of a payload.
const std::streamsize INPUT_BUFFER_SIZE = FRAME_MAX_PAYLOAD_SIZE + 4;
const std::streamsize NO_LIMIT = std::numeric_limits<std::streamsize>::max();

} // namespace

ChannelStreamBuf::ChannelStreamBuf(Connection::Ptr pConnection, UInt32 frameType, UInt32 channel,
                                   UInt16 flags)
    : Kivo::BufferedStreamBuf(FRAME_MAX_PAYLOAD_SIZE, std::ios::out), _limit(NO_LIMIT), _received(0),
      _exceeded(false), _open(false)
{
    // With _open still false, releaseMessage returns before it touches the connection, which is
    // null until the first reopen.
    reopen(pConnection, frameType, channel, flags);
}

ChannelStreamBuf::ChannelStreamBuf(Connection::Ptr pConnection, UInt32 frameType, UInt32 channel,
                                   const Kivo::Timespan& timeout)
    : Kivo::BufferedStreamBuf(INPUT_BUFFER_SIZE, std::ios::in), _limit(NO_LIMIT), _received(0),
      _exceeded(false), _open(false)
{
    reopen(pConnection, frameType, channel, timeout);
}

ChannelStreamBuf::~ChannelStreamBuf()
{
    release();
}

void ChannelStreamBuf::reopen(Connection::Ptr pConnection, UInt32 frameType, UInt32 channel, UInt16 flags)
{
    KIVO_ASSERT(getMode() & std::ios::out);
    release();
    // The frame of the last message, when nobody else holds it, carries
    // this one.
    if (_pIdleFrame && _pIdleFrame->referenceCount() == 1)
    {
        // A count of 1 means that _pIdleFrame is the only holder, so rewriting the frame changes
        // it under nobody. The reset replaces the EOM and CONT flags that the last message left on
        // it.
        _pFrame.swap(_pIdleFrame);
        _pFrame->reset(frameType, channel, flags);
    }
    else
    {
        _pFrame = new Frame(frameType, channel, flags, FRAME_DEFAULT_BUFFER_SIZE);
    }
    _pIdleFrame = Frame::Ptr();
    _pConnection = pConnection;
    // Paired with messageClosed in releaseMessage. _open is set only afterwards, so if this call
    // throws, no unmatched messageClosed follows.
    _pConnection->messageOpened();
    _open = true;
}

void ChannelStreamBuf::reopen(Connection::Ptr pConnection, UInt32 frameType, UInt32 channel,
                              const Kivo::Timespan& timeout)
{
    KIVO_ASSERT(getMode() & std::ios::in);
    release();
    _pQueue = takeIdleQueue(pConnection, frameType, channel);
    pConnection->pushFrameQueue(_pQueue);
    _timeout = timeout;
    openInput(pConnection);
}

// The queue is made for channel 0 because the connection has yet to pick the channel. A nonzero
// _heldChannel later tells withdrawQueue to give the channel back together with the queue.
UInt32 ChannelStreamBuf::reopenOnNewChannel(Connection::Ptr pConnection, UInt32 frameType,
                                            const Kivo::Timespan& timeout)
{
    KIVO_ASSERT(getMode() & std::ios::in);
    release();
    _pQueue = takeIdleQueue(pConnection, frameType, 0);
    _heldChannel = pConnection->allocChannelFor(_pQueue);
    _timeout = timeout;
    openInput(pConnection);
    return _heldChannel;
}

FrameQueue::Ptr ChannelStreamBuf::takeIdleQueue(const Connection::Ptr& pConnection, UInt32 frameType,
                                                UInt32 channel)
{
    // The queue of the last message, when nobody else holds it, serves
    // this one.
    FrameQueue::Ptr pQueue;
    // The swap empties _pIdleQueue, so the local pointer accounts for the one reference the test
    // below allows.
    pQueue.swap(_pIdleQueue);
    if (pQueue && pQueue->referenceCount() == 1)
        pQueue->retarget(pConnection, frameType, channel);
    else
        pQueue = new FrameQueue(pConnection, frameType, channel);
    return pQueue;
}

void ChannelStreamBuf::reopen(Connection::Ptr pConnection, Frame::Ptr pFrame)
{
    KIVO_ASSERT(getMode() & std::ios::in);
    // This path has no queue to fetch further frames from, so the frame must also be the last of
    // its message.
    KIVO_ASSERT((pFrame->flags() & FRAME_FLAG_EOM) != 0);
    release();
    _pWholeFrame = pFrame;
    openInput(pConnection);
}

// Clears what the previous message left behind: with _exceeded or _lastReceived still set, a
// queued message would read as ended at once. _limit is left as it is.
void ChannelStreamBuf::openInput(const Connection::Ptr& pConnection)
{
    _received = 0;
    _exceeded = false;
    _lastReceived = false;
    _pConnection = pConnection;
    _pConnection->messageOpened();
    _open = true;
}

// Sends nothing, so an output message not closed before this ends without its EOM frame. The
// connection is let go last because the queue and an unread frame are handed back through it. Once
// _open is false, a repeated call does not report the message closed again.
void ChannelStreamBuf::releaseMessage()
{
    resetBuffers();
    dropFrame();
    if (!_open)
        return;
    _open = false;
    if (_pQueue)
        withdrawQueue();
    if (_pWholeFrame)
    {
        Frame::Ptr pUnread;
        pUnread.swap(_pWholeFrame);
        _pConnection->returnFrame(pUnread);
    }
    _pConnection->messageClosed();
    _pConnection = Connection::Ptr();
}

// Does nothing without a frame, which covers input streams and a second call. EOM is set before
// the pending bytes are flushed, so they travel in the last frame: 10 bytes pending give one final
// frame of 10 bytes. If a flush has already sent everything, a frame with payload size 0 ends the
// message.
void ChannelStreamBuf::close()
{
    if (!_pFrame)
        return;
    // The frame is dropped whatever happens, so a failed close is not
    // repeated by the destructor.
    _pFrame->updateFlags(_pFrame->flags() | FRAME_FLAG_EOM);
    try
    {
        if (pptr() > pbase())
        {
            if (sync() < 0)
                throw Kivo::IOException("cannot send the last frame of a message");
        }
        else
        {
            _pFrame->setPayloadSize(0);
            _pConnection->sendFrame(_pFrame);
        }
    }
    catch (...)
    {
        dropFrame();
        throw;
    }
    dropFrame();
}

void ChannelStreamBuf::withdrawQueue()
{
    if (_heldChannel != 0)
    {
        // Copied and cleared before the call, so that a throw cannot lead to the same channel
        // being released twice.
        const UInt32 channel = _heldChannel;
        _heldChannel = 0;
        _pConnection->releaseChannelOf(*_pQueue, channel);
    }
    else
    {
        _pConnection->popFrameQueue(*_pQueue);
    }
    _pIdleQueue.swap(_pQueue);
    _pQueue = FrameQueue::Ptr();
}

void ChannelStreamBuf::dropFrame()
{
    // Without this test, a second call, as when releaseMessage follows close, would swap the idle
    // frame back out and lose it. A null _pFrame is also what marks the message as closed.
    if (_pFrame)
        _pIdleFrame.swap(_pFrame);
    _pFrame = Frame::Ptr();
}

int ChannelStreamBuf::writeToDevice(const char* buffer, std::streamsize length)
{
    if (!_pFrame)
        throw Kivo::NullPointerException("message already closed");
    KIVO_ASSERT(length <= _pFrame->maxPayloadSize());
    std::memcpy(_pFrame->payloadBegin(), buffer, static_cast<std::size_t>(length));
    _pFrame->setPayloadSize(static_cast<UInt16>(length));
    _pConnection->sendFrame(_pFrame);
    // Set after sending, so the first frame goes out without CONT and the later ones with it. A
    // message of three frames carries no mark, then CONT, then CONT with EOM. The same frame
    // object is refilled for each.
    _pFrame->updateFlags(_pFrame->flags() | FRAME_FLAG_CONT);
    return static_cast<int>(length);
}

// Delivers at most one frame per call. It returns 0 once the message has ended or gone past its
// limit, without waiting on the queue again, and -1 when no frame came or this one breaks the
// limit.
int ChannelStreamBuf::readFromDevice(char* buffer, std::streamsize length)
{
    Frame::Ptr pFrame;
    if (_pWholeFrame)
        pFrame.swap(_pWholeFrame);
    else if (!_pQueue || _exceeded || _lastReceived)
        return 0;
    else
        pFrame = _pConnection->awaitFrame(*_pQueue, _timeout);
    if (!pFrame)
        return -1;
    // Size and EOM flag are copied out first, because the frame is given back before they are last
    // used.
    UInt16 payloadSize = pFrame->getPayloadSize();
    KIVO_ASSERT(length >= payloadSize);
    bool last = (pFrame->flags() & FRAME_FLAG_EOM) != 0;
    // With a limit of 100 and 60 bytes received, a payload of 50 exceeds the remaining 40 and none
    // of it is delivered. Subtracting avoids the overflow that adding to _received could cause
    // near NO_LIMIT.
    if (payloadSize > _limit - _received)
    {
        // The stream ends here; its owner can tell a message that is too
        // large from one cut short.
        _exceeded = true;
        _pConnection->returnFrame(pFrame);
        return -1;
    }
    _received += payloadSize;
    std::memcpy(buffer, pFrame->payloadBegin(), payloadSize);
    _pConnection->returnFrame(pFrame);
    // Nothing more comes for the message: a queue whose channel the stream
    // holds stays until release, but is not waited on.
    _lastReceived = last;
    // An empty _pQueue afterwards tells releaseMessage that there is nothing left to withdraw.
    if (last && _pQueue && _heldChannel == 0)
        withdrawQueue();
    return payloadSize;
}

ChannelIOS::ChannelIOS(Connection::Ptr pConnection, UInt32 frameType, UInt32 channel, UInt16 flags)
    : _buf(pConnection, frameType, channel, flags)
{
    init(&_buf);
}

ChannelIOS::ChannelIOS(Connection::Ptr pConnection, UInt32 frameType, UInt32 channel,
                       const Kivo::Timespan& timeout)
    : _buf(pConnection, frameType, channel, timeout)
{
    init(&_buf);
}

ChannelIOS::~ChannelIOS()
{
    // An exception leaving a destructor would end the process.
    try
    {
        _buf.close();
    }
    catch (...)
    {
        // A peer gone before the end is routine; a caller that must know calls close(), which throws.
    }
}

void ChannelIOS::close()
{
    _buf.close();
}

// Unlike the destructor, leaves the stream ready for reopen. The release comes after the catch, so
// the message is let go of even when its last frame could not be sent.
void ChannelIOS::finish()
{
    try
    {
        _buf.close();
    }
    catch (...)
    {
        // A peer gone before the end is routine; a caller that must know calls close(), which throws.
    }
    _buf.release();
}

ChannelOutputStream::ChannelOutputStream(Connection::Ptr pConnection, UInt32 frameType, UInt32 channel,
                                         UInt16 flags)
    : ChannelIOS(pConnection, frameType, channel, flags), std::ostream(&_buf)
{
}

ChannelOutputStream::~ChannelOutputStream() = default;

void ChannelOutputStream::reopen(Connection::Ptr pConnection, UInt32 frameType, UInt32 channel, UInt16 flags)
{
    _buf.reopen(pConnection, frameType, channel, flags);
    // A failed write on the last message leaves error bits that would make the stream refuse
    // output. They are cleared only once reopen has succeeded.
    clear();
}

ChannelInputStream::ChannelInputStream(Connection::Ptr pConnection, UInt32 frameType, UInt32 channel,
                                       const Kivo::Timespan& timeout)
    : ChannelIOS(pConnection, frameType, channel, timeout), std::istream(&_buf)
{
}

ChannelInputStream::~ChannelInputStream() = default;

void ChannelInputStream::reopen(Connection::Ptr pConnection, UInt32 frameType, UInt32 channel,
                                const Kivo::Timespan& timeout)
{
    _buf.reopen(pConnection, frameType, channel, timeout);
    // Reading the last message to its end leaves the end-of-file bit set, and further reads would
    // fail without reaching the buffer.
    clear();
}

void ChannelInputStream::reopen(Connection::Ptr pConnection, Frame::Ptr pFrame)
{
    _buf.reopen(pConnection, pFrame);
    clear();
}

UInt32 ChannelInputStream::reopenOnNewChannel(Connection::Ptr pConnection, UInt32 frameType,
                                              const Kivo::Timespan& timeout)
{
    const UInt32 channel = _buf.reopenOnNewChannel(pConnection, frameType, timeout);
    clear();
    return channel;
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
