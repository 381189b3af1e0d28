#include "kivo/net/httpserversession.h"

#include "kivo/exception.h"

#include <algorithm>
#include <chrono>

namespace Kivo
{
namespace Net
{

namespace
{

// How often a connection that waits for input looks whether others wait
// for a worker.
const Timespan::TimeDiff GIVE_WAY_STEP = 20 * Timespan::MILLISECONDS;
// How long a request that has begun (or a new connection's first request)
// may keep a worker waiting for its bytes while others wait: long enough
// for a client that is slow to send what it has, far too short for one
// that sends a byte now and then.
const Timespan REQUEST_GRACE(0, 100 * Timespan::MILLISECONDS);

Timestamp::TimeVal monotonicMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

HTTPServerSession::HTTPServerSession(const StreamSocket& socket, HTTPServerParams::Ptr pParams)
    : HTTPSession(socket, pParams->getKeepAlive()), _firstRequest(true),
      _keepAliveTimeout(pParams->getKeepAliveTimeout()),
      _maxKeepAliveRequests(pParams->getMaxKeepAliveRequests()),
      _requestHeadTimeout(pParams->getRequestHeadTimeout()), _sendTimeout(pParams->getSendTimeout()),
      _headDeadline(0)
{
    setTimeout(pParams->getTimeout());
    this->socket().setReceiveTimeout(pParams->getTimeout());
}

HTTPServerSession::~HTTPServerSession() {}

void HTTPServerSession::giveWayWhen(std::function<bool()> othersWaiting)
{
    _othersWaiting = std::move(othersWaiting);
}

bool HTTPServerSession::hasMoreRequests()
{
    if (!connected())
        return false;
    if (_firstRequest)
    {
        _firstRequest = false;
        // 0 (no limit) becomes -1 and stays negative.
        --_maxKeepAliveRequests;
        // The first request's head is due within its own deadline, the wait
        // for its first byte included.
        beginRequestHead();
        return awaitInput(std::min(getTimeout(), _requestHeadTimeout), REQUEST_GRACE);
    }
    if (_maxKeepAliveRequests != 0 && getKeepAlive())
    {
        if (_maxKeepAliveRequests > 0)
            --_maxKeepAliveRequests;
        // A pipelined request already buffered needs no wait.
        if (buffered() == 0 && !awaitInput(_keepAliveTimeout, Timespan(0)))
            return false;
        beginRequestHead();
        return true;
    }
    return false;
}

bool HTTPServerSession::canKeepAlive() const
{
    return _maxKeepAliveRequests != 0 && !othersWaiting();
}

void HTTPServerSession::requestHeadReceived()
{
    _headDeadline = 0;
}

void HTTPServerSession::beginRequestHead()
{
    _headDeadline = monotonicMicroseconds() + _requestHeadTimeout.totalMicroseconds();
}

void HTTPServerSession::beforeReceive()
{
    if (_headDeadline == 0)
        return;
    const Timestamp::TimeVal left = _headDeadline - monotonicMicroseconds();
    if (left <= 0 || !awaitInput(Timespan(left), REQUEST_GRACE))
        throw TimeoutException("Request head not received in time");
}

void HTTPServerSession::beforeSend()
{
    // Each write of the answer streams is at most a buffer, far less than
    // the socket's send buffer: once the socket takes data again, the send
    // does not block for long.
    if (_sendTimeout > Timespan(0) && !socket().poll(_sendTimeout, Socket::SELECT_WRITE))
        throw TimeoutException("Answer not taken by the client in time");
}

bool HTTPServerSession::awaitInput(const Timespan& timeout, const Timespan& grace)
{
    if (!_othersWaiting)
        return socket().poll(timeout, Socket::SELECT_READ);
    // In short steps, so that a connection that waits is noticed while
    // others are queued for a worker.
    const Timestamp::TimeVal start = monotonicMicroseconds();
    const Timestamp::TimeVal deadline = start + timeout.totalMicroseconds();
    for (;;)
    {
        const Timestamp::TimeVal now = monotonicMicroseconds();
        if (now >= deadline)
            return false;
        // Past the grace, with others waiting, only input that is already
        // there counts.
        if (now - start >= grace.totalMicroseconds() && othersWaiting())
            return socket().poll(Timespan(0), Socket::SELECT_READ);
        if (socket().poll(Timespan(std::min(deadline - now, GIVE_WAY_STEP)), Socket::SELECT_READ))
            return true;
    }
}

bool HTTPServerSession::othersWaiting() const
{
    return _othersWaiting && _othersWaiting();
}

SocketAddress HTTPServerSession::clientAddress()
{
    return socket().peerAddress();
}

SocketAddress HTTPServerSession::serverAddress()
{
    return socket().address();
}

} // namespace Net
} // namespace Kivo
