#include "kivo/net/httpserversession.h"

#include "httpserverrequestwait.h"

#include "kivo/exception.h"
#include "kivo/monotonicclock.h"
#include "kivo/net/httpbufferallocator.h"
#include "kivo/net/socketimpl.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace Kivo
{
namespace Net
{

namespace
{

// The longest step in which a stalled send looks whether others wait for a
// worker, and the shortest.
const Timespan::TimeDiff MAX_SEND_STEP = 500 * Timespan::MILLISECONDS;
const Timespan::TimeDiff MIN_SEND_STEP = 10 * Timespan::MILLISECONDS;
// The longest single wait for input: waits without a deadline are made of
// such steps.
const Timespan INPUT_WAIT_STEP(Timespan::SECONDS);
// The most of an awaited body taken from the socket at a time.
const Int64 BODY_STEP = 64 * 1024;

// A step short enough to notice the end of either timeout (0: none) soon.
Timespan sendStep(const Timespan& sendTimeout, const Timespan& giveWayTimeout)
{
    Timespan::TimeDiff step = MAX_SEND_STEP;
    if (sendTimeout > Timespan(0))
        step = std::min(step, sendTimeout.totalMicroseconds());
    if (giveWayTimeout > Timespan(0))
        step = std::min(step, std::max(giveWayTimeout.totalMicroseconds() / 2, MIN_SEND_STEP));
    return Timespan(step);
}

// The clock, read once for all the deadlines a call sets and tests: they
// begin within microseconds of one another.
class ClockReading
{
public:
    MonotonicClock::TimeVal now()
    {
        if (_now == 0)
            _now = MonotonicClock::now();
        return _now;
    }
    // As Deadline::after, from the reading.
    Deadline after(const Timespan& timeout)
    {
        const MonotonicClock::TimeVal span = timeout.totalMicroseconds();
        if (span <= 0)
            return Deadline::never();
        const MonotonicClock::TimeVal start = now();
        return span >= MonotonicClock::NEVER - start ? Deadline::never() : Deadline::at(start + span);
    }
    bool passed(Deadline deadline) { return !deadline.isNever() && now() >= deadline.value(); }
    // The reading, 0 when the clock was not read.
    MonotonicClock::TimeVal reading() const { return _now; }

private:
    MonotonicClock::TimeVal _now = 0;
};

} // namespace

HTTPServerSession::HTTPServerSession(const StreamSocket& socket, HTTPServerParams::Ptr pParams)
    : HTTPSession(socket, pParams->getKeepAlive()), _firstRequest(true), _awaiting(false),
      _keepAliveTimeout(pParams->getKeepAliveTimeout()),
      _maxKeepAliveRequests(pParams->getMaxKeepAliveRequests()),
      _requestHeadTimeout(pParams->getRequestHeadTimeout()), _sendTimeout(pParams->getSendTimeout()),
      _giveWayTimeout(pParams->getGiveWayTimeout()), _pWait(new RequestWait), _addressesKnown(false),
      _sendFailed(false)
{
    setTimeout(pParams->getTimeout());
    this->socket().setReceiveTimeout(pParams->getTimeout());
    // A send that the client takes nothing of for a step fails with a
    // timeout, and write() decides whether to try again.
    this->socket().setSendTimeout(sendStep(_sendTimeout, _giveWayTimeout));
}

void HTTPServerSession::giveWayWhen(std::function<bool()> othersWaiting)
{
    _othersWaiting = std::move(othersWaiting);
}

int HTTPServerSession::write(const char* buffer, std::streamsize length)
{
    // An answer cut short cannot be followed by anything: what is still
    // flushed of it fails at once, and the connection is not kept.
    if (_sendFailed)
        throw TimeoutException("Answer not taken by the client in time");
    length = std::min<std::streamsize>(length, INT_MAX);
    // One send at a time, so that a step that times out after the client
    // took part of the buffer goes on after that part; the timeouts count
    // from the client's last progress. A write the client takes at once, the
    // common case, reads no clock: when the first step times out, the send
    // began the socket's send timeout before (a blocking socket waits that
    // long for room), or just now (one that does not block).
    MonotonicClock::TimeVal progress = 0;
    std::streamsize sent = 0;
    while (sent < length)
    {
        try
        {
            sent += writeSome(buffer + sent, length - sent);
            // Only a later step that times out asks when this one ended.
            if (sent < length)
                progress = MonotonicClock::now();
        }
        catch (const TimeoutException&)
        {
            const MonotonicClock::TimeVal now = MonotonicClock::now();
            if (progress == 0)
            {
                SocketImpl* pImpl = socket().impl();
                progress = now - (pImpl->getBlocking() ? pImpl->getSendTimeout().totalMicroseconds() : 0);
            }
            const MonotonicClock::TimeVal stalled = now - progress;
            if ((_sendTimeout > Timespan(0) && stalled >= _sendTimeout.totalMicroseconds()) ||
                (_giveWayTimeout > Timespan(0) && stalled >= _giveWayTimeout.totalMicroseconds() &&
                 _othersWaiting && _othersWaiting()))
            {
                _sendFailed = true;
                throw;
            }
        }
        catch (const Exception&)
        {
            _sendFailed = true;
            throw;
        }
    }
    return static_cast<int>(sent);
}

HTTPServerSession::~HTTPServerSession() {}

HTTPServerSession::RequestState HTTPServerSession::nextRequest(bool inputSignalled)
{
    if (!connected())
        return NO_MORE_REQUESTS;
    if (_pWait->pAwaitedHead)
        return receiveAwaitedBody();
    ClockReading clock;
    if (!_awaiting)
    {
        _pWait->bodyStart = 0;
        _pWait->headEnded = 0;
        // What came behind an awaited body begins the next request. It fits
        // the buffer unless the body was left unread (which ends the
        // connection anyway), or the body stream found its end before the
        // scan did.
        if (!giveBackKeptBody())
            return NO_MORE_REQUESTS;
        if (_firstRequest)
        {
            _firstRequest = false;
            // 0 (no limit) becomes -1 and stays negative.
            --_maxKeepAliveRequests;
            // The first request's head is due within its own deadline, the
            // wait for its first byte included.
            _pWait->head = Deadline::earliest(clock.after(getTimeout()), clock.after(_requestHeadTimeout));
            _pWait->idle = Deadline::at(0);
        }
        else
        {
            if (_maxKeepAliveRequests == 0 || !getKeepAlive())
                return NO_MORE_REQUESTS;
            if (_maxKeepAliveRequests > 0)
                --_maxKeepAliveRequests;
            _pWait->head.reset();
            _pWait->idle = clock.after(_keepAliveTimeout);
        }
        _awaiting = true;
    }
    // A new connection's first request often comes with it: it is looked
    // for at once.
    bool look = inputSignalled || _pWait->head.has_value();
    bool whole = headBuffered();
    bool begun = false;
    try
    {
        while (look && !whole)
        {
            const int received = receiveAvailable();
            if (received == 0)
                return NO_MORE_REQUESTS;
            if (received < 0)
                break;
            whole = headBuffered();
            if (!_pWait->head && !begun)
            {
                begun = true;
                _pWait->idle = Deadline::at(0);
            }
        }
    }
    catch (const Exception&)
    {
        return NO_MORE_REQUESTS;
    }
    // The head's deadline counts from its first bytes, which this call took:
    // a head that came whole needs none, unless it fills the buffer and is
    // read on from the socket.
    if (begun && (!whole || buffered() == HTTPBufferAllocator::BUFFER_SIZE))
        _pWait->head = clock.after(_requestHeadTimeout);
    if (!whole)
        return clock.passed(awaitDeadline()) ? NO_MORE_REQUESTS : REQUEST_AWAITED;
    _awaiting = false;
    // The head ended within this call: a reading of the clock it took is as
    // good as one taken now (0 when it took none).
    _pWait->headEnded = clock.reading();
    return REQUEST_READY;
}

HTTPServerSession::RequestState HTTPServerSession::receiveAwaitedBody()
{
    try
    {
        for (std::size_t want; (want = awaitedBodyStep()) > 0;)
        {
            // The storage grows with what comes, not with what the head
            // announced.
            const std::size_t have = _pWait->body.size();
            _pWait->body.resize(have + want);
            const int received = receiveNow(&_pWait->body[have], int(want));
            _pWait->body.resize(have + std::size_t(std::max(received, 0)));
            if (received == 0)
                return NO_MORE_REQUESTS;
            if (received < 0)
                return awaitDeadline().hasPassed() ? NO_MORE_REQUESTS : REQUEST_AWAITED;
            if (_pWait->pChunkScan)
                _pWait->pChunkScan->scan(_pWait->body.data() + have,
                                         _pWait->body.data() + _pWait->body.size());
        }
    }
    catch (const Exception&)
    {
        return NO_MORE_REQUESTS;
    }
    return REQUEST_READY;
}

std::size_t HTTPServerSession::awaitedBodyStep() const
{
    const Int64 have = Int64(_pWait->body.size());
    if (!_pWait->pChunkScan)
        return std::size_t(std::min(_pWait->awaitedLength - have, BODY_STEP));
    // A chunked body longer than the bound is read by a worker from here
    // on, under the same deadline.
    if (_pWait->pChunkScan->verdict() != HTTPChunkedBodyScan::INCOMPLETE || have >= MAX_AWAITED_BODY)
        return 0;
    // Up to the end of the chunk's data, and at most a buffer beyond it:
    // what comes behind the body then fits the buffer it goes back to.
    return std::size_t(std::min({MAX_AWAITED_BODY - have, BODY_STEP,
                                 Int64(_pWait->pChunkScan->dataDue()) + HTTPBufferAllocator::BUFFER_SIZE}));
}

void HTTPServerSession::keepAwaitedHead(const HTTPRequest& head)
{
    _pWait->pAwaitedHead.reset(new HTTPRequest(head.getMethod(), head.getURI(), head.getVersion()));
    for (const auto& field : head)
        _pWait->pAwaitedHead->add(field.first, field.second);
    _pWait->body.assign(bufferedBegin(), std::size_t(buffered()));
    _pWait->bodyRead = 0;
    consumeBuffered(bufferedEnd());
}

bool HTTPServerSession::awaitBody(const HTTPRequest& head, Int64 length)
{
    // A body kept already is the one the head announced.
    if (!_pWait->body.empty() || length <= buffered() || length > MAX_AWAITED_BODY)
        return false;
    _pWait->awaitedLength = length;
    keepAwaitedHead(head);
    return true;
}

bool HTTPServerSession::awaitChunkedBody(const HTTPRequest& head)
{
    if (!_pWait->body.empty())
        return false;
    // A body that is all there, the common case, costs one look at its
    // size lines.
    HTTPChunkedBodyScan scan;
    if (scan.scan(bufferedBegin(), bufferedEnd()) != HTTPChunkedBodyScan::INCOMPLETE)
        return false;
    _pWait->pChunkScan.reset(new HTTPChunkedBodyScan(scan));
    keepAwaitedHead(head);
    return true;
}

bool HTTPServerSession::giveBackKeptBody()
{
    if (_pWait->body.empty())
        return true;
    const bool fits =
        appendBuffered(_pWait->body.data() + _pWait->bodyRead, _pWait->body.size() - _pWait->bodyRead);
    // A large body's storage is not kept for the next request.
    std::string().swap(_pWait->body);
    _pWait->bodyRead = 0;
    return fits;
}

Deadline HTTPServerSession::bodyDeadline() const
{
    if (getTimeout() <= Timespan(0))
        return Deadline::never();
    const UInt64 received = receivedBytes() - _pWait->receivedAtBodyStart;
    return Deadline::at(
        _pWait->bodyStart + getTimeout().totalMicroseconds() +
        MonotonicClock::TimeVal(received * UInt64(Timespan::SECONDS) / UInt64(MIN_BODY_RATE)));
}

int HTTPServerSession::readUnbuffered(char* buffer, int length)
{
    if (_pWait->bodyRead == _pWait->body.size())
        return HTTPSession::readUnbuffered(buffer, length);
    const std::size_t n = std::min(_pWait->body.size() - _pWait->bodyRead, std::size_t(length));
    std::memcpy(buffer, _pWait->body.data() + _pWait->bodyRead, n);
    _pWait->bodyRead += n;
    if (_pWait->bodyRead == _pWait->body.size())
    {
        // A large body's storage is not kept for the next request.
        std::string().swap(_pWait->body);
        _pWait->bodyRead = 0;
    }
    return int(n);
}

Deadline HTTPServerSession::awaitDeadline() const
{
    if (_pWait->pAwaitedHead)
        return bodyDeadline();
    return _pWait->head ? *_pWait->head : _pWait->idle;
}

Timespan HTTPServerSession::awaitTime() const
{
    const Deadline deadline = awaitDeadline();
    if (deadline.isNever())
        return Timespan(0);
    // A deadline that has passed leaves the shortest wait, not none.
    return std::max(deadline.remaining(), Timespan(1));
}

bool HTTPServerSession::inputBefore(Deadline deadline)
{
    // In steps, so that a wait without a deadline is no special case.
    for (;;)
    {
        if (deadline.hasPassed())
            return false;
        if (socket().poll(std::min(deadline.remaining(), INPUT_WAIT_STEP), Socket::SELECT_READ))
            return true;
    }
}

bool HTTPServerSession::waitForInput()
{
    return inputBefore(awaitDeadline());
}

bool HTTPServerSession::hasMoreRequests()
{
    bool signalled = false;
    for (;;)
    {
        switch (nextRequest(signalled))
        {
        case REQUEST_READY:
            return true;
        case NO_MORE_REQUESTS:
            return false;
        case REQUEST_AWAITED:
            // When the wait finds nothing, the next look ends it.
            signalled = waitForInput();
            break;
        }
    }
}

bool HTTPServerSession::canKeepAlive() const
{
    return _maxKeepAliveRequests != 0 && !_sendFailed;
}

bool HTTPServerSession::readRequestHead(HTTPRequest& request)
{
    if (!_pWait->pAwaitedHead)
        return readBufferedHead(request);
    // The head put aside while its body came; the body's deadline runs on.
    request.setMethod(_pWait->pAwaitedHead->getMethod());
    request.setURI(_pWait->pAwaitedHead->getURI());
    request.setVersion(_pWait->pAwaitedHead->getVersion());
    static_cast<MessageHeader&>(request).swap(*_pWait->pAwaitedHead);
    _pWait->pAwaitedHead.reset();
    _pWait->pChunkScan.reset();
    return true;
}

void HTTPServerSession::requestHeadReceived(bool bodyFollows)
{
    _pWait->head.reset();
    // Without a body there is no deadline to begin.
    if (_pWait->bodyStart == 0 && bodyFollows)
    {
        _pWait->bodyStart = _pWait->headEnded != 0 ? _pWait->headEnded : MonotonicClock::now();
        _pWait->receivedAtBodyStart = receivedBytes();
    }
}

void HTTPServerSession::beforeReceive()
{
    if (_pWait->head)
    {
        if (!inputBefore(*_pWait->head))
            throw TimeoutException("Request head not received in time");
    }
    else if (_pWait->bodyStart != 0 && bodyDeadline().hasPassed() &&
             !socket().poll(Timespan(0), Socket::SELECT_READ))
    {
        // Past its deadline a body is still read as far as it has come: a
        // handler that takes its time does not cost the client its request.
        throw TimeoutException("Request body not received in time");
    }
}

SocketAddress HTTPServerSession::clientAddress()
{
    if (!_addressesKnown)
    {
        _clientAddress = socket().peerAddress();
        _serverAddress = socket().address();
        _addressesKnown = true;
    }
    return _clientAddress;
}

SocketAddress HTTPServerSession::serverAddress()
{
    clientAddress();
    return _serverAddress;
}

} // namespace Net
} // namespace Kivo
