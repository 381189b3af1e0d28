#include "kivo/net/httpserversession.h"

#include "kivo/net/httpchunkedbodyscan.h"

#include "kivo/exception.h"
#include "kivo/monotonicclock.h"
#include "kivo/net/httpbufferallocator.h"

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
const Timestamp::TimeVal INPUT_WAIT_STEP = Timespan::SECONDS;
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

} // namespace

HTTPServerSession::HTTPServerSession(const StreamSocket& socket, HTTPServerParams::Ptr pParams)
    : HTTPSession(socket, pParams->getKeepAlive()), _firstRequest(true), _awaiting(false),
      _keepAliveTimeout(pParams->getKeepAliveTimeout()),
      _maxKeepAliveRequests(pParams->getMaxKeepAliveRequests()),
      _requestHeadTimeout(pParams->getRequestHeadTimeout()), _sendTimeout(pParams->getSendTimeout()),
      _giveWayTimeout(pParams->getGiveWayTimeout()), _headDeadline(0), _idleDeadline(0), _bodyStart(0),
      _receivedAtBodyStart(0), _awaitedLength(0), _bodyRead(0), _addressesKnown(false), _sendFailed(false)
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
    // from the client's last progress.
    Timestamp::TimeVal progress = MonotonicClock::now();
    std::streamsize sent = 0;
    while (sent < length)
    {
        try
        {
            sent += writeSome(buffer + sent, length - sent);
            progress = MonotonicClock::now();
        }
        catch (const TimeoutException&)
        {
            const Timestamp::TimeVal stalled = MonotonicClock::now() - progress;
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
    if (_pAwaitedHead)
        return receiveAwaitedBody();
    if (!_awaiting)
    {
        _bodyStart = 0;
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
            _headDeadline = std::min(MonotonicClock::deadlineAfter(getTimeout()),
                                     MonotonicClock::deadlineAfter(_requestHeadTimeout));
            _idleDeadline = 0;
        }
        else
        {
            if (_maxKeepAliveRequests == 0 || !getKeepAlive())
                return NO_MORE_REQUESTS;
            if (_maxKeepAliveRequests > 0)
                --_maxKeepAliveRequests;
            _headDeadline = 0;
            _idleDeadline = MonotonicClock::deadlineAfter(_keepAliveTimeout);
        }
        _awaiting = true;
    }
    // A new connection's first request often comes with it: it is looked
    // for at once.
    bool look = inputSignalled || _headDeadline != 0;
    try
    {
        while (look && !headBuffered())
        {
            const int received = receiveWaiting();
            if (received == 0)
                return NO_MORE_REQUESTS;
            if (received < 0)
                break;
            if (_headDeadline == 0)
            {
                // The head has begun.
                _headDeadline = MonotonicClock::deadlineAfter(_requestHeadTimeout);
                _idleDeadline = 0;
            }
        }
    }
    catch (const Exception&)
    {
        return NO_MORE_REQUESTS;
    }
    if (!headBuffered())
        return awaitDeadline() > MonotonicClock::now() ? REQUEST_AWAITED : NO_MORE_REQUESTS;
    _awaiting = false;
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
            const std::size_t have = _body.size();
            _body.resize(have + want);
            const int received = receiveNow(&_body[have], int(want));
            _body.resize(have + std::size_t(std::max(received, 0)));
            if (received == 0)
                return NO_MORE_REQUESTS;
            if (received < 0)
                return awaitDeadline() > MonotonicClock::now() ? REQUEST_AWAITED : NO_MORE_REQUESTS;
            if (_pChunkScan)
                _pChunkScan->scan(_body.data() + have, _body.data() + _body.size());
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
    const Int64 have = Int64(_body.size());
    if (!_pChunkScan)
        return std::size_t(std::min(_awaitedLength - have, BODY_STEP));
    // A chunked body longer than the bound is read by a worker from here
    // on, under the same deadline.
    if (_pChunkScan->verdict() != HTTPChunkedBodyScan::INCOMPLETE || have >= MAX_AWAITED_BODY)
        return 0;
    // Up to the end of the chunk's data, and at most a buffer beyond it:
    // what comes behind the body then fits the buffer it goes back to.
    return std::size_t(std::min({MAX_AWAITED_BODY - have, BODY_STEP,
                                 Int64(_pChunkScan->dataDue()) + HTTPBufferAllocator::BUFFER_SIZE}));
}

void HTTPServerSession::keepAwaitedHead(const HTTPRequest& head)
{
    _pAwaitedHead.reset(new HTTPRequest(head.getMethod(), head.getURI(), head.getVersion()));
    for (const auto& field : head)
        _pAwaitedHead->add(field.first, field.second);
    _body.assign(bufferedBegin(), std::size_t(buffered()));
    _bodyRead = 0;
    consumeBuffered(bufferedEnd());
}

bool HTTPServerSession::awaitBody(const HTTPRequest& head, Int64 length)
{
    // A body kept already is the one the head announced.
    if (!_body.empty() || length <= buffered() || length > MAX_AWAITED_BODY)
        return false;
    _awaitedLength = length;
    keepAwaitedHead(head);
    return true;
}

bool HTTPServerSession::awaitChunkedBody(const HTTPRequest& head)
{
    if (!_body.empty())
        return false;
    // A body that is all there, the common case, costs one look at its
    // size lines.
    HTTPChunkedBodyScan scan;
    if (scan.scan(bufferedBegin(), bufferedEnd()) != HTTPChunkedBodyScan::INCOMPLETE)
        return false;
    _pChunkScan.reset(new HTTPChunkedBodyScan(scan));
    keepAwaitedHead(head);
    return true;
}

bool HTTPServerSession::giveBackKeptBody()
{
    if (_body.empty())
        return true;
    const bool fits = appendBuffered(_body.data() + _bodyRead, _body.size() - _bodyRead);
    // A large body's storage is not kept for the next request.
    std::string().swap(_body);
    _bodyRead = 0;
    return fits;
}

Timestamp::TimeVal HTTPServerSession::bodyDeadline() const
{
    if (getTimeout() <= Timespan(0))
        return MonotonicClock::NEVER;
    const UInt64 received = receivedBytes() - _receivedAtBodyStart;
    return _bodyStart + getTimeout().totalMicroseconds() +
           Timestamp::TimeVal(received * UInt64(Timespan::SECONDS) / UInt64(MIN_BODY_RATE));
}

int HTTPServerSession::readUnbuffered(char* buffer, int length)
{
    if (_bodyRead == _body.size())
        return HTTPSession::readUnbuffered(buffer, length);
    const std::size_t n = std::min(_body.size() - _bodyRead, std::size_t(length));
    std::memcpy(buffer, _body.data() + _bodyRead, n);
    _bodyRead += n;
    if (_bodyRead == _body.size())
    {
        // A large body's storage is not kept for the next request.
        std::string().swap(_body);
        _bodyRead = 0;
    }
    return int(n);
}

Timestamp::TimeVal HTTPServerSession::awaitDeadline() const
{
    if (_pAwaitedHead)
        return bodyDeadline();
    return _headDeadline != 0 ? _headDeadline : _idleDeadline;
}

Timespan HTTPServerSession::awaitTime() const
{
    const Timestamp::TimeVal deadline = awaitDeadline();
    if (deadline == MonotonicClock::NEVER)
        return Timespan(0);
    // A deadline that has passed leaves the shortest wait, not none.
    return Timespan(std::max<Timestamp::TimeVal>(deadline - MonotonicClock::now(), 1));
}

bool HTTPServerSession::inputBefore(Timestamp::TimeVal deadline)
{
    // In steps, so that a wait without a deadline is no special case.
    for (;;)
    {
        const Timestamp::TimeVal left = deadline - MonotonicClock::now();
        if (left <= 0)
            return false;
        if (socket().poll(Timespan(std::min<Timestamp::TimeVal>(left, INPUT_WAIT_STEP)), Socket::SELECT_READ))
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
    if (!_pAwaitedHead)
        return readBufferedHead(request);
    // The head put aside while its body came; the body's deadline runs on.
    request.setMethod(_pAwaitedHead->getMethod());
    request.setURI(_pAwaitedHead->getURI());
    request.setVersion(_pAwaitedHead->getVersion());
    static_cast<MessageHeader&>(request).swap(*_pAwaitedHead);
    _pAwaitedHead.reset();
    _pChunkScan.reset();
    return true;
}

void HTTPServerSession::requestHeadReceived()
{
    _headDeadline = 0;
    if (_bodyStart == 0)
    {
        _bodyStart = MonotonicClock::now();
        _receivedAtBodyStart = receivedBytes();
    }
}

void HTTPServerSession::beforeReceive()
{
    if (_headDeadline != 0)
    {
        if (!inputBefore(_headDeadline))
            throw TimeoutException("Request head not received in time");
    }
    else if (_bodyStart != 0 && bodyDeadline() <= MonotonicClock::now() &&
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
