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
        return socket().poll(std::min(getTimeout(), _requestHeadTimeout), Socket::SELECT_READ);
    }
    if (_maxKeepAliveRequests != 0 && getKeepAlive())
    {
        if (_maxKeepAliveRequests > 0)
            --_maxKeepAliveRequests;
        // A pipelined request already buffered needs no wait.
        if (buffered() == 0 && !awaitInputGivingWay(_keepAliveTimeout))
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
    if (left <= 0 || !socket().poll(Timespan(left), Socket::SELECT_READ))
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

bool HTTPServerSession::awaitInputGivingWay(const Timespan& timeout)
{
    if (!_othersWaiting)
        return socket().poll(timeout, Socket::SELECT_READ);
    // In short steps, so that others queued for a worker are noticed; then
    // only input that is already there counts.
    const Timestamp::TimeVal deadline = monotonicMicroseconds() + timeout.totalMicroseconds();
    for (;;)
    {
        if (othersWaiting())
            return socket().poll(Timespan(0), Socket::SELECT_READ);
        const Timestamp::TimeVal left = deadline - monotonicMicroseconds();
        if (left <= 0)
            return false;
        if (socket().poll(Timespan(std::min(left, GIVE_WAY_STEP)), Socket::SELECT_READ))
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
