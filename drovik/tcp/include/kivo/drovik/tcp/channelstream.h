#ifndef KIVO_DROVIK_TCP_CHANNELSTREAM_H
#define KIVO_DROVIK_TCP_CHANNELSTREAM_H

#include "kivo/bufferedstreambuf.h"
#include "kivo/drovik/tcp/connection.h"
#include "kivo/drovik/tcp/framequeue.h"
#include "kivo/timespan.h"

#include <istream>
#include <ostream>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

// Cuts one outgoing message into frames of one type on one channel, or
// reassembles the frames of one incoming message into bytes. One object
// works in one direction, chosen by its constructor; one thread uses it.
class ChannelStreamBuf : public Kivo::BufferedStreamBuf
{
public:
    // Output: every full 1,012 bytes leave as one frame; close sends the last
    // one with FRAME_FLAG_EOM.
    ChannelStreamBuf(Connection::Ptr pConnection, UInt32 frameType, UInt32 channel, UInt16 flags);
    // Input: registers a frame queue for the channel on the connection at
    // once; each wait for a frame lasts at most timeout.
    ChannelStreamBuf(Connection::Ptr pConnection, UInt32 frameType, UInt32 channel,
                     const Kivo::Timespan& timeout);
    // Withdraws a queue still registered.
    ~ChannelStreamBuf() override;

    // Takes up a new message in the direction chosen at construction, on
    // the terms of the matching constructor, once this one has been
    // released: a stream of messages reuses one buffer.
    void reopen(Connection::Ptr pConnection, UInt32 frameType, UInt32 channel, UInt16 flags);
    void reopen(Connection::Ptr pConnection, UInt32 frameType, UInt32 channel, const Kivo::Timespan& timeout);
    // Input: takes up a message that is whole in pFrame (its last frame),
    // without a queue: nothing more arrives for it, so nothing is
    // registered on the connection and nothing is waited for.
    void reopen(Connection::Ptr pConnection, Frame::Ptr pFrame);
    // Input: as reopen with a timeout, for a message on a channel that the
    // connection allocates for it (the reply to a request about to be sent),
    // under the same lock as the queue's registration. The stream holds the
    // channel: its queue stays registered after the last frame, and release
    // withdraws it and gives the channel back, again under one lock.
    // Returns the channel.
    UInt32 reopenOnNewChannel(Connection::Ptr pConnection, UInt32 frameType, const Kivo::Timespan& timeout);
    // The channel that the stream holds (reopenOnNewChannel) until it is
    // released; 0 when none.
    UInt32 heldChannel() const { return _heldChannel; }
    // Lets go of the message: withdraws a queue still registered and of the
    // connection, without sending anything; unread or unsent bytes are
    // dropped. The destructor does this. A transport releases its streams
    // at both ends of a call: a stream let go of already, with nothing
    // buffered, is left as it is, without a call.
    void release()
    {
        if (_open || _pFrame || _pWholeFrame || pptr() != pbase() || gptr() != egptr())
            releaseMessage();
    }

    // Input: the most payload bytes the message may have; a frame that
    // takes it past them ends the stream early and marks it exceeded. No
    // limit unless set; reopening keeps the limit and clears the mark.
    void setLimit(std::streamsize limit) { _limit = limit; }
    bool exceeded() const { return _exceeded; }

    // Output: sends the message's last frame, once. Input: nothing.
    void close();
    // The connection of the message taken up; null once released.
    const Connection::Ptr& connection() const { return _pConnection; }
    // The input queue; null in output mode, for a message taken up whole
    // and after the last frame (unless the stream holds its channel, see
    // reopenOnNewChannel).
    FrameQueue::Ptr queue() const { return _pQueue; }

protected:
    int readFromDevice(char* buffer, std::streamsize length) override;
    int writeToDevice(const char* buffer, std::streamsize length) override;

private:
    Connection::Ptr _pConnection;
    FrameQueue::Ptr _pQueue;
    FrameQueue::Ptr _pIdleQueue;
    // What release does for a stream that holds something.
    void releaseMessage();
    // Ends the use of the current frame; it stays for the next message.
    void dropFrame();
    // Takes the queue off the connection's handler stack (and gives back
    // the channel held); it stays for the next message.
    void withdrawQueue();
    // The queue of the last message, or a new one, for the next on the
    // connection.
    FrameQueue::Ptr takeIdleQueue(const Connection::Ptr& pConnection, UInt32 frameType, UInt32 channel);
    // Input, once released and given what the message comes from: takes
    // it up.
    void openInput(const Connection::Ptr& pConnection);

    Kivo::Timespan _timeout;
    // Output: the frame being filled, null once the message is closed.
    Frame::Ptr _pFrame;
    Frame::Ptr _pIdleFrame;
    // Input: the frame of a message taken up whole, until it is read.
    Frame::Ptr _pWholeFrame;
    // Input: the payload bytes that may still arrive.
    std::streamsize _limit;
    std::streamsize _received;
    bool _exceeded;
    bool _open;
    UInt32 _heldChannel = 0;
    // Input: the message's last frame has been read.
    bool _lastReceived = false;
};

// Holds a ChannelStreamBuf for the stream classes; closes it on destruction,
// swallowing any failure.
class ChannelIOS : public virtual std::ios
{
public:
    ChannelIOS(Connection::Ptr pConnection, UInt32 frameType, UInt32 channel, UInt16 flags);
    ChannelIOS(Connection::Ptr pConnection, UInt32 frameType, UInt32 channel, const Kivo::Timespan& timeout);
    ~ChannelIOS() override;

    ChannelStreamBuf* rdbuf() { return &_buf; }
    // Ends an outgoing message; failures are thrown to the caller.
    void close();
    // Lets go of the message (see ChannelStreamBuf::release); the stream
    // can then be reopened for another one.
    void release() { _buf.release(); }
    // Ends the message as the destructor would (an unfinished outgoing one
    // still sends its last frame, failures swallowed), then releases it.
    void finish();

protected:
    ChannelStreamBuf _buf;
};

// Writes one message as frames.
class ChannelOutputStream : public ChannelIOS, public std::ostream
{
public:
    ChannelOutputStream(Connection::Ptr pConnection, UInt32 frameType, UInt32 channel, UInt16 flags);
    ~ChannelOutputStream() override;

    // Writes another message, once the last one is closed and released;
    // the stream's state is cleared.
    void reopen(Connection::Ptr pConnection, UInt32 frameType, UInt32 channel, UInt16 flags);
};

// Reads one message from frames; a frame that does not arrive within the
// time-out ends the stream early.
class ChannelInputStream : public ChannelIOS, public std::istream
{
public:
    ChannelInputStream(Connection::Ptr pConnection, UInt32 frameType, UInt32 channel,
                       const Kivo::Timespan& timeout);
    ~ChannelInputStream() override;

    // Reads another message once the last one is released; the stream's
    // state is cleared.
    void reopen(Connection::Ptr pConnection, UInt32 frameType, UInt32 channel, const Kivo::Timespan& timeout);
    // Reads another message, whole in pFrame (see ChannelStreamBuf).
    void reopen(Connection::Ptr pConnection, Frame::Ptr pFrame);
    // Reads another message on a channel allocated for it (see
    // ChannelStreamBuf); returns the channel.
    UInt32 reopenOnNewChannel(Connection::Ptr pConnection, UInt32 frameType, const Kivo::Timespan& timeout);
};

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
