// Drovik TCP connection: the receive buffer. One read takes whatever has
// arrived, often several frames; frames are cut from it, their sizes checked
// before anything is read for them, within the receive time-outs.
#include "kivo/drovik/tcp/connection.h"

#include "connectioninternals.h"
#include "framepool.h"

#include "kivo/deadline.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/exception.h"
#include "kivo/format.h"
#include "kivo/monotonicclock.h"

#include <cstring>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

using namespace ConnectionInternals;

bool Connection::wholeFrameBuffered() const
{
    const std::size_t available = _receivedEnd - _receivedBegin;
    if (available < FRAME_OFFSET_PAYLOAD)
        return false;
    const UInt16 payloadSize = readUInt16(_received.data() + _receivedBegin + FRAME_OFFSET_PAYLOAD_SIZE);
    return payloadSize > FRAME_MAX_PAYLOAD_SIZE ||
           available >= FRAME_OFFSET_PAYLOAD + std::size_t(payloadSize);
}

UInt32 Connection::bufferedChannel() const
{
    return readUInt32(_received.data() + _receivedBegin + FRAME_OFFSET_CHANNEL);
}

Frame::Ptr Connection::receiveFrame()
{
    return receiveFrameWithin(Kivo::Timespan(RECEIVE_POLL_USEC));
}

Frame::Ptr Connection::receiveFrameWithin(const Kivo::Timespan& timeout)
{
    // Replies held back for requests buffered behind them go before this
    // thread may wait for the peer.
    if (!wholeFrameBuffered())
        sendHeldFrames();
    if (waitsInReceive(timeout))
    {
        if (!receiveWithin())
            return Frame::Ptr();
    }
    else if (!readable(timeout))
        return Frame::Ptr();

    // Without the connection's lock: the buffer is the reading thread's
    // alone, and senders need not wait while the rest of a frame comes.
    fillBuffer(FRAME_OFFSET_PAYLOAD, true);
    const char* pHeader = _received.data() + _receivedBegin;
    const UInt16 payloadSize = readUInt16(pHeader + FRAME_OFFSET_PAYLOAD_SIZE);

    Frame::Ptr pFrame = _pPool->borrowObject();
    if (!pFrame)
        throw Kivo::OutOfMemoryException("No more frames available");
    try
    {
        // The size comes from the peer: it is checked before anything is
        // read for it.
        if (payloadSize > pFrame->maxPayloadSize())
            throw ProtocolException("Invalid frame payload size");
        const std::size_t frameSize = FRAME_OFFSET_PAYLOAD + std::size_t(payloadSize);
        fillBuffer(frameSize, false);
        std::memcpy(pFrame->bufferBegin(), _received.data() + _receivedBegin, frameSize);
        _receivedBegin += frameSize;
        // Once the whole frame is in: the stamp also tells when the work for
        // it may begin (serveInline).
        _lastActivity = Kivo::MonotonicClock::now();
    }
    catch (...)
    {
        returnFrame(pFrame);
        throw;
    }
    if (_logger.debug())
    {
        _logger.dump(Kivo::format("Received Frame, type=%08x, channel=%08x, flags=%04hx, psize=%hu",
                                  pFrame->type(), pFrame->channel(), pFrame->flags(),
                                  pFrame->getPayloadSize()),
                     pFrame->payloadBegin(), pFrame->getPayloadSize());
    }
    return pFrame;
}

bool Connection::waitsInReceive(const Kivo::Timespan& timeout) const
{
    // The socket's receive time-out is the poll's: a wait of that length
    // can be the receive. Secure sockets and the handshake's deadline keep
    // the poll.
    return _receivedEnd == _receivedBegin && _receiveDeadline.isNever() &&
           timeout.totalMicroseconds() >= RECEIVE_POLL_USEC && !_secure;
}

bool Connection::receiveWithin()
{
    // Not under the connection's lock: senders go on while this waits.
    _receivedBegin = 0;
    _receivedEnd = 0;
    int got;
    try
    {
        got = _socket.receiveBytes(_received.data(), int(_received.size()));
    }
    catch (const Kivo::TimeoutException&)
    {
        return false;
    }
    if (got <= 0)
        throw ProtocolException("Connection unexpectedly closed");
    _receivedEnd = std::size_t(got);
    return true;
}

bool Connection::readable(const Kivo::Timespan& timeout)
{
    return _receivedEnd > _receivedBegin || _socket.poll(timeout, Kivo::Net::Socket::SELECT_READ);
}

void Connection::fillBuffer(std::size_t n, bool header)
{
    if (_receivedEnd - _receivedBegin >= n)
        return;
    // What is left moves to the front, so a whole frame always fits.
    if (_received.size() - _receivedBegin < n)
    {
        std::memmove(_received.data(), _received.data() + _receivedBegin, _receivedEnd - _receivedBegin);
        _receivedEnd -= _receivedBegin;
        _receivedBegin = 0;
    }
    // Each piece of the rest of a frame may take a few receive time-outs
    // to come.
    Kivo::Deadline giveUp = Kivo::Deadline::after(Kivo::Timespan(SOCKET_TIMEOUT_USEC));
    while (_receivedEnd - _receivedBegin < n)
    {
        awaitDeadline();
        int got;
        try
        {
            got = _socket.receiveBytes(_received.data() + _receivedEnd, int(_received.size() - _receivedEnd));
        }
        catch (const Kivo::TimeoutException&)
        {
            if (!giveUp.hasPassed())
                continue;
            throw;
        }
        if (got <= 0)
        {
            if (header && _receivedEnd == _receivedBegin)
                throw ProtocolException("Connection unexpectedly closed");
            throw ProtocolException("Incomplete frame received");
        }
        _receivedEnd += std::size_t(got);
        giveUp = Kivo::Deadline::after(Kivo::Timespan(SOCKET_TIMEOUT_USEC));
    }
}

int Connection::receiveNBytes(void* buffer, int length)
{
    char* p = static_cast<char*>(buffer);
    int received = 0;
    while (received < length)
    {
        awaitDeadline();
        int n = _socket.receiveBytes(p + received, length - received);
        if (n <= 0)
            throw ProtocolException("Incomplete frame received");
        received += n;
    }
    return received;
}

void Connection::awaitDeadline()
{
    if (_receiveDeadline.isNever())
        return;
    if (_receiveDeadline.hasPassed() ||
        !_socket.poll(_receiveDeadline.remaining(), Kivo::Net::Socket::SELECT_READ))
        throw Kivo::TimeoutException("Timeout waiting for HELO frame");
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
