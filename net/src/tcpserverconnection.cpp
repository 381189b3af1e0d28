#include "kivo/net/tcpserverconnection.h"

#include "kivo/reportederrors.h"

namespace Kivo
{
namespace Net
{

TCPServerConnection::TCPServerConnection(const StreamSocket& socket) : _socket(socket) {}

TCPServerConnection::~TCPServerConnection() {}

void TCPServerConnection::start()
{
    callReportingErrors([this] { run(); });
}

} // namespace Net
} // namespace Kivo
