#ifndef KIVO_NET_TCPSERVERDISPATCHER_H
#define KIVO_NET_TCPSERVERDISPATCHER_H

#include "kivo/net/streamsocket.h"
#include "kivo/net/tcpserverconnectionfactory.h"
#include "kivo/net/tcpserverparams.h"
#include "kivo/runnable.h"
#include "kivo/threadpool.h"

#include <memory>

namespace Kivo
{
namespace Net
{

// Queues accepted connections and serves them on pool threads. Workers are
// started only when none is waiting, up to max threads, and keep taking
// connections until they have been idle while others run. A connection that
// waits for its client to send more (TCPServerConnection::resumeOnInput)
// waits in the dispatcher's poller, without a worker, and is queued again
// once input arrives. A connection that leaves output to be sent as its
// socket drains (TCPServerConnection::resumeAfterOutput) waits in the
// dispatcher's poller too, also without a worker, and is queued again once the
// output went out. A factory may take an accepted socket over and queue the
// connection object it made itself, after a first word with the client
// (TCPServerConnectionFactory::takeAccepted).
//
// Owned through std::shared_ptr (make it with std::make_shared): the server
// and every worker hold a reference, so the last of them to go deletes it.
class TCPServerDispatcher : public Runnable, public std::enable_shared_from_this<TCPServerDispatcher>
{
public:
    // Missing parameters get the defaults; max threads 0 becomes the pool's
    // capacity (in the parameter object shared with the caller). Any thread.
    TCPServerDispatcher(TCPServerConnectionFactory::Ptr pFactory, ThreadPool& threadPool,
                        TCPServerParams::Ptr pParams);
    // Stops the poller, deleting the connections waiting in it. The thread
    // that gives back the last reference: the server's, or a worker's.
    ~TCPServerDispatcher() override;

    // The worker loop. Pool threads that the dispatcher started only.
    void run() override;

    // Queues the connection, or refuses it (closing it) when max queued new
    // connections still wait after a grace of a second. Connections waiting
    // in the poller, and those queued again after it, do not count: they
    // were accepted before. The factory may take the socket over first
    // (TCPServerConnectionFactory::takeAccepted). The accept thread.
    void enqueue(const StreamSocket& socket);
    // Queues a new connection whose object its factory made when it took
    // the socket over, under the same rule; a refused one is deleted. Any
    // thread (the factory's, or the server's poller thread).
    void enqueue(std::unique_ptr<TCPServerConnection> pConnection);
    // For a factory that took the socket over: keeps the new connection's
    // object in the poller, without a worker, until its first input comes
    // (TCPServerConnection::inputArrived then decides) or the timeout (0:
    // no limit) passes, when it is deleted. It counts as a current
    // connection from now on. Any thread (the accept thread, as a rule).
    void awaitFirstInput(std::unique_ptr<TCPServerConnection> pConnection, const Timespan& timeout);
    // Drops the queued connections and those waiting in the poller, and
    // wakes every waiting worker; does not wait for workers that are serving
    // a connection. The thread that stops the server, after the accept
    // thread has ended; never a worker.
    void stop();
    // After stop(): waits until every worker that is not serving a
    // connection has ended and given back its reference, so that none is
    // left behind by an owner that goes. The thread that stopped the
    // server; never a worker.
    void waitForIdleWorkers();

    // The statistics: any thread.
    int currentThreads() const;
    int totalConnections() const;
    // Connections open now: being served, queued again or waiting for input.
    int currentConnections() const;
    int maxConcurrentConnections() const;
    // Connections waiting for a worker: new ones and those with input.
    int queuedConnections() const;
    int refusedConnections() const;
    const TCPServerParams& params() const;

    // The hand-off machine: private to the library.
    struct State;

protected:
    // Count a connection in and out. Any thread.
    void beginConnection();
    void endConnection();

private:
    friend class TCPServerConnection;

    TCPServerDispatcher(const TCPServerDispatcher&) = delete;
    TCPServerDispatcher& operator=(const TCPServerDispatcher&) = delete;

    // A slot for the pending output of a connection on the socket. Any
    // thread.
    std::shared_ptr<void> claimOutputSlot(const StreamSocket& socket);

    std::unique_ptr<State> _pState;
};

} // namespace Net
} // namespace Kivo

#endif
