#include "kivo/net/tcpserverconnection.h"

#include "kivo/net/tcpserverdispatcher.h"
#include "kivo/reportederrors.h"

namespace Kivo
{
namespace Net
{

TCPServerConnection::TCPServerConnection(const StreamSocket& socket) : _socket(socket) {}

TCPServerConnection::~TCPServerConnection() {}

bool TCPServerConnection::connectionsWaiting() const
{
    return _pDispatcher && _pDispatcher->queuedConnections() > 0;
}

void TCPServerConnection::start()
{
    callReportingErrors([this] { run(); });
}

} // namespace Net
} // namespace Kivo
