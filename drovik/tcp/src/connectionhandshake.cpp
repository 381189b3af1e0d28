// Drovik TCP connection: the frames that open and close it. HELO frames
// with the protocol version and capabilities (read on the routine's thread,
// or answered at once for a server-mode peer), and BYE frames.
#include "kivo/drovik/tcp/connection.h"

#include "connectioninternals.h"

#include "kivo/bugcheck.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/exception.h"
#include "kivo/format.h"
#include "kivo/monotonicclock.h"

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

using namespace ConnectionInternals;

namespace
{

void writeUInt32(char* p, UInt32 value)
{
    value = ByteOrder::toNetwork(value);
    std::memcpy(p, &value, sizeof(value));
}

} // namespace

Connection::Greeting Connection::greetPeer()
{
    KIVO_ASSERT(_mode == MODE_SERVER && !_greeted);
    try
    {
        const Kivo::Timestamp::TimeVal now = Kivo::MonotonicClock::now();
        if (!_greetingDeadline)
        {
            _logger.debug("Starting handshake with " + remoteAddress().toString());
            setState(STATE_HANDSHAKE);
            _greetingDeadline = Kivo::Deadline::after(Kivo::Timespan(_handshakeTimeout));
        }
        if (!frameArrived())
        {
            if (Kivo::Deadline::at(now) < *_greetingDeadline)
                return GREETING_WAITING;
            throw Kivo::TimeoutException("Timeout waiting for HELO frame");
        }
        // All of the frame is buffered: taking it does not wait.
        receiveHELO();
        sendHELO();
        _greeted = true;
        return GREETING_DONE;
    }
    catch (const Kivo::Exception& exc)
    {
        _logger.log(exc);
    }
    return GREETING_FAILED;
}

bool Connection::frameArrived()
{
    while (!wholeFrameBuffered() && _socket.poll(Kivo::Timespan(0), Kivo::Net::Socket::SELECT_READ))
    {
        // A whole frame always fits behind what is buffered.
        const int got =
            _socket.receiveBytes(_received.data() + _receivedEnd, int(_received.size() - _receivedEnd));
        if (got <= 0)
            throw ProtocolException("Connection unexpectedly closed");
        _receivedEnd += std::size_t(got);
    }
    return wholeFrameBuffered();
}

void Connection::sendHELO()
{
    Frame::Ptr pFrame = new Frame(FRAME_TYPE_HELO, 0, FRAME_FLAG_EOM, HELO_FRAME_BUFFER_SIZE);
    char* p = pFrame->payloadBegin();
    const char* pEnd = pFrame->bufferEnd();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        *p++ = static_cast<char>(PROTOCOL_MAJOR_VERSION);
        *p++ = static_cast<char>(PROTOCOL_MINOR_VERSION);
        *p++ = 0;
        *p++ = static_cast<char>(static_cast<UInt8>(_capabilities.size()));
        // Codes beyond the 52-byte payload are not sent; the count byte then
        // disagrees and the peer rejects the HELO.
        for (UInt32 capability : _capabilities)
        {
            if (pEnd - p < 4)
                break;
            writeUInt32(p, capability);
            p += 4;
        }
    }
    pFrame->setPayloadSize(static_cast<UInt16>(p - pFrame->payloadBegin()));
    sendProtocolFrame(pFrame);
}

void Connection::receiveHELO()
{
    // One deadline for the whole frame: a peer that sends its HELO a byte
    // at a time cannot hold the connection's thread longer than a silent
    // one.
    const Kivo::Timespan::TimeDiff timeout = _handshakeTimeout;
    _receiveDeadline = Kivo::Deadline::at(Kivo::MonotonicClock::now() + timeout);
    Frame::Ptr pFrame;
    try
    {
        if (readable(Kivo::Timespan(timeout)))
            pFrame = receiveFrame();
    }
    catch (...)
    {
        _receiveDeadline = Kivo::Deadline::never();
        throw;
    }
    _receiveDeadline = Kivo::Deadline::never();
    if (!pFrame)
        throw Kivo::TimeoutException("Timeout waiting for HELO frame");
    try
    {
        if (pFrame->type() != FRAME_TYPE_HELO)
            throw ProtocolException(Kivo::format("Unexpected frame received: %08x", pFrame->type()));
        if (pFrame->flags() != FRAME_FLAG_EOM)
            throw ProtocolException("HELO frame must have EOM flag set");
        UInt16 payloadSize = pFrame->getPayloadSize();
        // A payload too short for the fixed fields cannot be a HELO; its
        // bytes are not read as a version.
        if (payloadSize < HELO_FIXED_PAYLOAD_SIZE)
            throw ProtocolException("Invalid HELO frame received");
        const char* p = pFrame->payloadBegin();
        unsigned major = static_cast<UInt8>(p[0]);
        unsigned minor = static_cast<UInt8>(p[1]);
        unsigned count = static_cast<UInt8>(p[3]);
        if (major != PROTOCOL_MAJOR_VERSION)
            throw ProtocolException(Kivo::format("Unsupported protocol version: %u.%u", major, minor));
        if (payloadSize != HELO_FIXED_PAYLOAD_SIZE + 4 * count)
            throw ProtocolException("Invalid HELO frame received");
        std::lock_guard<std::mutex> lock(_mutex);
        for (unsigned i = 0; i < count; ++i)
            _peerCapabilities.insert(readUInt32(p + HELO_FIXED_PAYLOAD_SIZE + 4 * i));
    }
    catch (...)
    {
        returnFrame(pFrame);
        throw;
    }
    returnFrame(pFrame);
}

void Connection::sendBYE()
{
    sendProtocolFrame(new Frame(FRAME_TYPE_BYE, 0, FRAME_FLAG_EOM, FRAME_OFFSET_PAYLOAD));
}

void Connection::receiveBYE()
{
    try
    {
        if (!readable(Kivo::Timespan(CLOSE_WAIT_USEC)))
            return;
        Frame::Ptr pFrame = receiveFrame();
        if (pFrame && pFrame->type() != FRAME_TYPE_BYE)
            _logger.notice(Kivo::format("Unexpected frame (type=%08x) received while closing connection.",
                                        pFrame->type()));
        returnFrame(pFrame);
    }
    catch (const Kivo::Exception&)
    {
        // The peer's BYE is only awaited: a peer gone first ends it as well.
    }
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
