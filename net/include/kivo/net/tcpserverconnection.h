#ifndef KIVO_NET_TCPSERVERCONNECTION_H
#define KIVO_NET_TCPSERVERCONNECTION_H

#include "kivo/net/streamsocket.h"
#include "kivo/runnable.h"

namespace Kivo
{
namespace Net
{

class TCPServerDispatcher;

// Serves one accepted connection; a subclass implements run(). The TCP
// server makes one per connection through its factory, runs it on a worker
// thread and deletes it when run() returns, which closes the connection
// unless the socket is shared elsewhere.
class TCPServerConnection : public Runnable
{
public:
    explicit TCPServerConnection(const StreamSocket& socket);
    ~TCPServerConnection() override;

    // Calls run(); whatever it throws goes to the error handler.
    void start();

protected:
    StreamSocket& socket() { return _socket; }
    // Whether accepted connections of the same server are waiting for a
    // worker; always false for a connection not run by a TCP server. A
    // connection that holds its worker while it has nothing to do gives
    // way to them.
    bool connectionsWaiting() const;

private:
    friend class TCPServerDispatcher;

    TCPServerConnection(const TCPServerConnection&) = delete;
    TCPServerConnection& operator=(const TCPServerConnection&) = delete;

    StreamSocket _socket;
    // Set by the dispatcher that runs the connection; it outlives the run.
    const TCPServerDispatcher* _pDispatcher = nullptr;
};

} // namespace Net
} // namespace Kivo

#endif
