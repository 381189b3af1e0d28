#include "kivo/net/tcpserverconnection.h"

#include "reporterrors.h"

namespace Kivo
{
namespace Net
{

TCPServerConnection::TCPServerConnection(const StreamSocket& socket) : _socket(socket) {}

TCPServerConnection::~TCPServerConnection() {}

void TCPServerConnection::start()
{
    reportErrors([this] { run(); });
}

} // namespace Net
} // namespace Kivo
