#ifndef KIVO_NET_TCPSERVER_H
#define KIVO_NET_TCPSERVER_H

#include "kivo/net/serversocket.h"
#include "kivo/net/tcpserverconnectionfactory.h"
#include "kivo/net/tcpserverparams.h"
#include "kivo/runnable.h"
#include "kivo/thread.h"
#include "kivo/threadpool.h"

#include <atomic>
#include <memory>
#include <string>

namespace Kivo
{
namespace Net
{

class TCPServerDispatcher;

// A multithreaded TCP server: an accept thread takes connections on a bound,
// listening socket and a dispatcher serves each on a pool thread through a
// connection object made by the factory. The accept thread runs on this
// object: a subclass calls stop() in its own destructor, so that the thread
// has ended before the object stops being of the subclass's type.
class TCPServer : public Runnable
{
public:
    // Uses the process-wide default thread pool. Any thread.
    TCPServer(TCPServerConnectionFactory::Ptr pFactory, const ServerSocket& socket,
              TCPServerParams::Ptr pParams = nullptr);
    // Runs the workers on the given pool. Any thread.
    TCPServer(TCPServerConnectionFactory::Ptr pFactory, ThreadPool& threadPool, const ServerSocket& socket,
              TCPServerParams::Ptr pParams = nullptr);
    // Stops the server and waits for the workers that serve no connection
    // to end; workers still serving a connection are not waited for. The
    // thread that controls the server; never one of its own.
    ~TCPServer() override;

    // Starts the accept thread; the server must be stopped. The thread that
    // controls the server.
    void start();
    // Ends the accept thread (within one 250 ms poll) and stops the
    // dispatcher; does nothing when already stopped. The thread that
    // controls the server; never one of its own.
    void stop();

    // The statistics and parameters: any thread.
    int currentThreads() const;
    int totalConnections() const;
    int currentConnections() const;
    int maxConcurrentConnections() const;
    int queuedConnections() const;
    int refusedConnections() const;
    const TCPServerParams& params() const;

    // "TCPServer: " and the local address of the socket. Any thread.
    static std::string threadName(const ServerSocket& socket);

protected:
    // The accept loop: the accept thread only.
    void run() override;

private:
    TCPServer(const TCPServer&) = delete;
    TCPServer& operator=(const TCPServer&) = delete;

    ServerSocket _socket;
    std::shared_ptr<TCPServerDispatcher> _pDispatcher;
    Thread _thread;
    // Written by the controlling thread, read by the accept thread.
    std::atomic<bool> _stopped;
};

} // namespace Net
} // namespace Kivo

#endif
