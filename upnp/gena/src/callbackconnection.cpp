#include "callbackconnection.h"

#include "kivo/exception.h"
#include "kivo/net/httpresponse.h"
#include "kivo/net/socketaddress.h"

#include <algorithm>

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

namespace
{

// The lesser of two time-outs, 0 (no limit) being the greatest.
Kivo::Timespan shorterTimeout(const Kivo::Timespan& first, const Kivo::Timespan& second)
{
    if (first == Kivo::Timespan(0))
        return second;
    if (second == Kivo::Timespan(0))
        return first;
    return std::min(first, second);
}

} // namespace

CallbackConnection::CallbackConnection(const Kivo::URI& callback, const Limits& limits)
    : _callback(callback), _limits(limits)
{
}

CallbackConnection::~CallbackConnection() = default;

CallbackConnection::Outcome CallbackConnection::exchange(const std::string& request, int& status,
                                                         std::string& failure)
{
    try
    {
        if (!reusable())
        {
            close();
            open();
        }
    }
    catch (const Kivo::Exception& exc)
    {
        close();
        failure = exc.displayText();
        return Outcome::NOT_SENT;
    }
    const Kivo::Deadline deadline = Kivo::Deadline::after(_limits.answerTimeout);
    try
    {
        std::size_t sent = 0;
        while (sent < request.size())
        {
            if (!waitReady(deadline, Kivo::Net::Socket::SELECT_WRITE))
                throw Kivo::TimeoutException("the subscriber takes no more");
            sent += static_cast<std::size_t>(
                _pSocket->sendBytes(request.data() + sent, static_cast<int>(request.size() - sent)));
        }
    }
    catch (const Kivo::Exception& exc)
    {
        close();
        failure = exc.displayText();
        return Outcome::UNANSWERED;
    }
    if (!readAnswer(deadline, status, failure))
    {
        close();
        return Outcome::UNANSWERED;
    }
    _idleSince = Kivo::MonotonicClock::now();
    return Outcome::ANSWERED;
}

bool CallbackConnection::reusable()
{
    if (!_pSocket)
        return false;
    if (_limits.keepAliveTimeout != Kivo::Timespan(0) &&
        Kivo::MonotonicClock::now() - _idleSince >= _limits.keepAliveTimeout.totalMicroseconds())
        return false;
    // Between answers the subscriber has nothing to send: anything to read
    // is its close (or garbage), and the connection is no longer of use.
    return !_pSocket->poll(Kivo::Timespan(0), Kivo::Net::Socket::SELECT_READ);
}

void CallbackConnection::open()
{
    std::unique_ptr<Kivo::Net::StreamSocket> pSocket(new Kivo::Net::StreamSocket);
    const Kivo::Net::SocketAddress address(_callback.getHost(), _callback.getPort());
    const Kivo::Timespan connectTimeout = shorterTimeout(_limits.connectTimeout, _limits.answerTimeout);
    if (connectTimeout == Kivo::Timespan(0))
        pSocket->connect(address);
    else
        pSocket->connect(address, connectTimeout);
    pSocket->setNoDelay(true);
    // Every send and receive waits first (poll) within the deadline; the
    // send time-out bounds a request larger than the socket's buffer.
    pSocket->setSendTimeout(_limits.answerTimeout);
    _pSocket = std::move(pSocket);
}

void CallbackConnection::close()
{
    if (!_pSocket)
        return;
    try
    {
        _pSocket->close();
    }
    catch (const Kivo::Exception&)
    {
        // Nothing more goes over it either way.
    }
    _pSocket.reset();
}

bool CallbackConnection::readAnswer(Kivo::Deadline deadline, int& status, std::string& failure)
{
    std::string answer;
    std::size_t headEnd = std::string::npos;
    std::size_t complete = std::string::npos;
    bool keep = false;
    char buffer[4096];
    try
    {
        while (complete == std::string::npos || answer.size() < complete)
        {
            if (answer.size() >= _limits.maxAnswer)
            {
                failure = "answer longer than " + std::to_string(_limits.maxAnswer) + " bytes";
                return false;
            }
            if (!waitReady(deadline, Kivo::Net::Socket::SELECT_READ))
            {
                failure = "no whole answer within the time-out";
                return false;
            }
            const int received = _pSocket->receiveBytes(
                buffer, static_cast<int>(std::min(sizeof(buffer), _limits.maxAnswer - answer.size())));
            if (received <= 0)
            {
                // A close after the head ends an answer without a length.
                if (headEnd != std::string::npos && complete == std::string::npos)
                    break;
                failure = "connection closed before the answer was whole";
                return false;
            }
            answer.append(buffer, static_cast<std::size_t>(received));
            if (headEnd != std::string::npos)
                continue;
            // The head ends at its empty line, whose lines may end in CR LF
            // or a bare LF (RFC 9112 section 2.2).
            Kivo::Net::HTTPResponse response;
            const char* pHeadEnd = answer.data();
            if (!response.readBuffered(pHeadEnd, answer.data() + answer.size()))
                continue;
            headEnd = static_cast<std::size_t>(pHeadEnd - answer.data());
            status = static_cast<int>(response.getStatus());
            const Kivo::Int64 length = response.getContentLength64();
            keep = _limits.keepAlive && response.getKeepAlive() && !response.getChunkedTransferEncoding() &&
                   length != Kivo::Net::HTTPMessage::UNKNOWN_CONTENT_LENGTH;
            // Only a body of known length can be read to its end and the
            // connection used again; otherwise the head is all that counts.
            if (keep && static_cast<Kivo::UInt64>(length) <= _limits.maxAnswer)
                complete = headEnd + static_cast<std::size_t>(length);
            else
            {
                keep = false;
                break;
            }
        }
    }
    catch (const Kivo::Exception& exc)
    {
        failure = exc.displayText();
        return false;
    }
    if (!keep)
        close();
    return true;
}

bool CallbackConnection::waitReady(Kivo::Deadline deadline, int mode)
{
    if (deadline.isNever())
    {
        // A day at a time, so that the wait's own deadline stays in range.
        while (!_pSocket->poll(Kivo::Timespan(1, 0, 0, 0, 0), mode))
        {
        }
        return true;
    }
    const Kivo::Timespan left = deadline.remaining();
    return left > Kivo::Timespan(0) && _pSocket->poll(left, mode);
}

} // namespace GENA
} // namespace UPnP
} // namespace Kivo
