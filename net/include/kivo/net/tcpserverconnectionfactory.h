#ifndef KIVO_NET_TCPSERVERCONNECTIONFACTORY_H
#define KIVO_NET_TCPSERVERCONNECTIONFACTORY_H

#include "kivo/net/tcpserverconnection.h"
#include "kivo/sharedptr.h"

#include <memory>

namespace Kivo
{
namespace Net
{

class TCPServerDispatcher;

// Makes the connection object for each accepted socket. Servers hold it by
// shared pointer, so one factory may serve several servers.
class TCPServerConnectionFactory
{
public:
    typedef SharedPtr<TCPServerConnectionFactory> Ptr;

    virtual ~TCPServerConnectionFactory();

    // A new connection object for the socket, owned by the caller.
    virtual TCPServerConnection* createConnection(const StreamSocket& socket) = 0;

    // Called on the accept thread for each accepted socket, before it waits
    // for a worker. False (the default) queues the socket, and a worker
    // makes its connection object with createConnection. A factory whose
    // clients wait, within a time limit of their own, for the server's
    // first words may instead take the socket over and say them at once, so
    // that they never wait for workers busy with other connections: it
    // makes the connection object itself and hands it to the dispatcher's
    // enqueue, or has it wait for the client's first words in the
    // dispatcher's poller (awaitFirstInput), and never holds the accept
    // thread for long.
    virtual bool takeAccepted(const StreamSocket& socket,
                              const std::shared_ptr<TCPServerDispatcher>& pDispatcher);

protected:
    TCPServerConnectionFactory();

private:
    TCPServerConnectionFactory(const TCPServerConnectionFactory&) = delete;
    TCPServerConnectionFactory& operator=(const TCPServerConnectionFactory&) = delete;
};

} // namespace Net
} // namespace Kivo

#endif
