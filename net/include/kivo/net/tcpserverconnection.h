#ifndef KIVO_NET_TCPSERVERCONNECTION_H
#define KIVO_NET_TCPSERVERCONNECTION_H

#include "kivo/net/streamsocket.h"
#include "kivo/runnable.h"
#include "kivo/timespan.h"

namespace Kivo
{
namespace Net
{

class TCPServerDispatcher;

// Serves one accepted connection; a subclass implements run(). The TCP
// server makes one per connection through its factory, runs it on a worker
// thread and deletes it when run() returns, which closes the connection
// unless the socket is shared elsewhere. A connection with nothing to do
// until its client sends more can instead wait without a thread
// (resumeOnInput): run() is then called again, on any worker, once input
// arrives.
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
    // Called by run() just before it returns: keeps the connection, without
    // a thread, until input arrives on its socket (run() is then called
    // again on a worker) or the timeout passes (the connection is deleted).
    // False, with nothing done, for a connection not run by a TCP server:
    // run() then has to wait for the input itself.
    bool resumeOnInput(const Timespan& timeout);

private:
    friend class TCPServerDispatcher;
    friend class TCPServerPoller;

    TCPServerConnection(const TCPServerConnection&) = delete;
    TCPServerConnection& operator=(const TCPServerConnection&) = delete;

    StreamSocket _socket;
    // Set by the dispatcher that runs the connection; it outlives the run.
    TCPServerDispatcher* _pDispatcher = nullptr;
    // Set by resumeOnInput for the run that calls it; negative: not asked.
    Timespan::TimeDiff _resumeTimeout = -1;
    // Whether the socket is in the poller's set (it stays there once in).
    bool _inPoller = false;
};

} // namespace Net
} // namespace Kivo

#endif
