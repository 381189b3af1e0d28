/*
 * Carries an accepted socket through the dispatcher's queue until a worker takes it up.
 */
#include "kivo/net/tcpconnectionnotification.h"

namespace Kivo
{
namespace Net
{

TCPConnectionNotification::TCPConnectionNotification(const StreamSocket& socket) : _socket(socket) {}

TCPConnectionNotification::~TCPConnectionNotification() {}

} // namespace Net
} // namespace Kivo
