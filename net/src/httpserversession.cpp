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

// How long a connection waits for input, while others wait for a worker,
// before it gives its worker up.
const Timespan::TimeDiff GIVE_WAY_WAIT = 50 * Timespan::MILLISECONDS;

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
      _requestHeadTimeout(pParams->getRequestHeadTimeout()), _headDeadline(0)
{
    setTimeout(pParams->getTimeout());
    this->socket().setReceiveTimeout(pParams->getTimeout());
    this->socket().setSendTimeout(pParams->getSendTimeout());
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
        return awaitInput(std::min(getTimeout(), _requestHeadTimeout));
    }
    if (_maxKeepAliveRequests != 0 && getKeepAlive())
    {
        if (_maxKeepAliveRequests > 0)
            --_maxKeepAliveRequests;
        // A pipelined request already buffered needs no wait.
        if (buffered() == 0 && !awaitInput(_keepAliveTimeout))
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
    if (left <= 0 || !awaitInput(Timespan(left)))
        throw TimeoutException("Request head not received in time");
}

bool HTTPServerSession::awaitInput(const Timespan& timeout)
{
    if (!_othersWaiting)
        return socket().poll(timeout, Socket::SELECT_READ);
    // In short steps, so that a connection that waits is noticed while
    // others are queued for a worker.
    const Timestamp::TimeVal deadline = monotonicMicroseconds() + timeout.totalMicroseconds();
    for (;;)
    {
        const Timestamp::TimeVal left = deadline - monotonicMicroseconds();
        if (left <= 0)
            return false;
        if (socket().poll(Timespan(std::min(left, GIVE_WAY_WAIT)), Socket::SELECT_READ))
            return true;
        if (othersWaiting())
            return false;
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
