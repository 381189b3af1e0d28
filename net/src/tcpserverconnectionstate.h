#ifndef KIVO_NET_TCPSERVERCONNECTIONSTATE_H
#define KIVO_NET_TCPSERVERCONNECTIONSTATE_H

// The TCP server's bookkeeping of one connection: who runs it, what its
// last run asked for, and how the poller watches its socket.

#include "kivo/deadline.h"
#include "kivo/net/tcpserverconnection.h"

#include <memory>

namespace Kivo
{
namespace Net
{

class TCPServerDispatcher;

// Used by the one thread that holds the connection at a time.
struct TCPServerConnection::State
{
    // Set by the dispatcher that runs the connection; it outlives the run.
    TCPServerDispatcher* pDispatcher = nullptr;
    // Set by resumeOnInput for the run that calls it.
    bool resumeAsked = false;
    Deadline resumeDeadline;
    // Whether the socket is in the poller's set (it stays there once in).
    bool inPoller = false;
    // Whether the poller watches the socket for room for the output.
    bool sending = false;
    // The end of the connection's last wait in the poller.
    Deadline waitDeadline;
    // Set by resumeAfterOutput for the run that calls it.
    std::unique_ptr<PendingOutput> pOutput;
    Timespan::TimeDiff outputStallTimeout = 0;

    static State& of(TCPServerConnection& connection) { return *connection._pState; }
    // The descriptor of the connection's socket.
    static int socketFd(TCPServerConnection& connection) { return connection._socket.impl()->sockfd(); }
    // The connection's own say, for the server's threads.
    static InputAction inputArrived(TCPServerConnection& connection) { return connection.inputArrived(); }
    static Timespan inputWaitExpired(TCPServerConnection& connection)
    {
        return connection.inputWaitExpired();
    }
};

} // namespace Net
} // namespace Kivo

#endif
