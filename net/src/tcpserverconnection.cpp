#include "kivo/net/tcpserverconnection.h"

#include "kivo/net/tcpserverdispatcher.h"
#include "kivo/reportederrors.h"

#include <algorithm>

namespace Kivo
{
namespace Net
{

TCPServerConnection::TCPServerConnection(const StreamSocket& socket) : _socket(socket) {}

TCPServerConnection::~TCPServerConnection()
{
    if (_pDispatcher)
        _pDispatcher->endConnection();
}

bool TCPServerConnection::connectionsWaiting() const
{
    return _pDispatcher && _pDispatcher->queuedConnections() > 0;
}

bool TCPServerConnection::resumeOnInput(const Timespan& timeout)
{
    if (!_pDispatcher)
        return false;
    _resumeTimeout = std::max<Timespan::TimeDiff>(timeout.totalMicroseconds(), 0);
    return true;
}

TCPServerConnection::PendingOutput::~PendingOutput() = default;

bool TCPServerConnection::resumeAfterOutput(std::unique_ptr<PendingOutput> pOutput,
                                            const Timespan& stallTimeout)
{
    if (!_pDispatcher)
        return false;
    _pOutput = std::move(pOutput);
    _outputStallTimeout = std::max<Timespan::TimeDiff>(stallTimeout.totalMicroseconds(), 0);
    return true;
}

std::shared_ptr<void> TCPServerConnection::claimOutputSlot()
{
    if (!_pDispatcher)
        return std::make_shared<int>(0);
    return _pDispatcher->claimOutputSlot(_socket);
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
    _resumeTimeout = -1;
    _pOutput.reset();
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
        _resumeTimeout = -1;
        _pOutput.reset();
    }
}

} // namespace Net
} // namespace Kivo
