/*
 * Runs one connection and keeps what its run asks for. start() calls run(), which may ask to be
 * resumed on input or after pending output; the requests stay in the state for the server to act
 * on once the run is over. Without a dispatcher these requests are turned down by returning false.
 */
#include "kivo/net/tcpserverconnection.h"

#include "tcpserverconnectionstate.h"

#include "kivo/net/tcpserverdispatcher.h"
#include "kivo/reportederrors.h"

#include <algorithm>

namespace Kivo
{
namespace Net
{

TCPServerConnection::TCPServerConnection(const StreamSocket& socket)
    : _socket(socket), _pState(std::make_unique<State>())
{
}

TCPServerConnection::~TCPServerConnection()
{
    // The dispatcher is set in serveNew just after the connection is counted, so one dropped from
    // the queue before that is not counted off. endConnection locks the dispatcher's mutex, so a
    // connection must not be destroyed while that is held.
    if (_pState->pDispatcher)
        _pState->pDispatcher->endConnection();
}

bool TCPServerConnection::connectionsWaiting() const
{
    return _pState->pDispatcher && _pState->pDispatcher->queuedConnections() > 0;
}

bool TCPServerConnection::runByServer() const
{
    return _pState->pDispatcher != nullptr;
}

bool TCPServerConnection::resumeOnInput(const Timespan& timeout)
{
    if (!_pState->pDispatcher)
        return false;
    // The timeout becomes a fixed moment here, so it runs from this call and not from the end of
    // the run.
    return resumeOnInput(Deadline::after(timeout));
}

bool TCPServerConnection::resumeOnInput(const Deadline& deadline)
{
    if (!_pState->pDispatcher)
        return false;
    _pState->resumeAsked = true;
    _pState->resumeDeadline = deadline;
    return true;
}

TCPServerConnection::PendingOutput::~PendingOutput() = default;

bool TCPServerConnection::resumeAfterOutput(std::unique_ptr<PendingOutput> pOutput,
                                            const Timespan& stallTimeout)
{
    if (!_pState->pDispatcher)
        return false;
    _pState->pOutput = std::move(pOutput);
    // A negative timeout is kept as 0.
    _pState->outputStallTimeout = std::max<Timespan::TimeDiff>(stallTimeout.totalMicroseconds(), 0);
    return true;
}

std::shared_ptr<void> TCPServerConnection::claimOutputSlot()
{
    // With no dispatcher there is no limit to keep, so the caller gets a non-null token that
    // stands for nothing.
    if (!_pState->pDispatcher)
        return std::make_shared<int>(0);
    return _pState->pDispatcher->claimOutputSlot(_socket);
}

Timespan TCPServerConnection::inputWaitExpired()
{
    return Timespan(0);
}

TCPServerConnection::InputAction TCPServerConnection::inputArrived()
{
    return SERVE_INPUT;
}

void TCPServerConnection::start()
{
    // The same object can be run again, so requests left from its last run are cleared first.
    _pState->resumeAsked = false;
    _pState->pOutput.reset();
    bool returned = false;
    callReportingErrors(
        [&]
        {
            run();
            returned = true;
        });
    // A run that failed is not resumed, whatever it asked for.
    if (!returned)
    {
        _pState->resumeAsked = false;
        _pState->pOutput.reset();
    }
}

} // namespace Net
} // namespace Kivo
