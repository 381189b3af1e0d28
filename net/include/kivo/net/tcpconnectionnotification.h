#ifndef KIVO_NET_TCPCONNECTIONNOTIFICATION_H
#define KIVO_NET_TCPCONNECTIONNOTIFICATION_H

#include "kivo/net/streamsocket.h"
#include "kivo/notification.h"

namespace Kivo
{
namespace Net
{

// An accepted connection waiting in the dispatcher's queue for a worker.
class TCPConnectionNotification : public Notification
{
public:
    explicit TCPConnectionNotification(const StreamSocket& socket);

    const StreamSocket& socket() const { return _socket; }

protected:
    ~TCPConnectionNotification() override;

private:
    StreamSocket _socket;
};

} // namespace Net
} // namespace Kivo

#endif
