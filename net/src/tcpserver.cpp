/*
 * Accepts connections on a thread of its own and hands them to the dispatcher, whose workers serve
 * them. The accept loop polls with a time limit so that it notices the flag set by stop(). The
 * connection and thread counts are all read from the dispatcher.
 */
#include "kivo/net/tcpserver.h"

#include "kivo/bugcheck.h"
#include "kivo/net/tcpserverdispatcher.h"
#include "kivo/reportederrors.h"

namespace Kivo
{
namespace Net
{

namespace
{

// How often the accept loop looks at the stopped flag.
const Timespan ACCEPT_POLL_PERIOD(0, 250000);

} // namespace

TCPServer::TCPServer(TCPServerConnectionFactory::Ptr pFactory, const ServerSocket& socket,
                     TCPServerParams::Ptr pParams)
    : TCPServer(pFactory, ThreadPool::defaultPool(), socket, pParams)
{
}

TCPServer::TCPServer(TCPServerConnectionFactory::Ptr pFactory, ThreadPool& threadPool,
                     const ServerSocket& socket, TCPServerParams::Ptr pParams)
    : _socket(socket), _pDispatcher(std::make_shared<TCPServerDispatcher>(pFactory, threadPool, pParams)),
      _stopped(true)
{
    _thread.setName(threadName(socket));
}

TCPServer::~TCPServer()
{
    callReportingErrors([this] { stop(); });
    // Workers that had nothing to serve end at once after the stop; waiting
    // for them means none still holds the dispatcher when the program ends.
    _pDispatcher->waitForIdleWorkers();
}

void TCPServer::start()
{
    KIVO_ASSERT(_stopped);
    // Cleared before the thread starts, or run() could find it still set and end at once.
    _stopped = false;
    _thread.start(*this);
}

void TCPServer::stop()
{
    // A repeated stop does nothing, so the destructor can call it after an explicit one.
    if (!_stopped)
    {
        _stopped = true;
        // Joined before the dispatcher stops, so that no connection is enqueued afterwards. The
        // join may last a poll period, or about a second when the accept thread is waiting in
        // enqueue for room in a full queue.
        _thread.join();
        _pDispatcher->stop();
    }
}

void TCPServer::run()
{
    while (!_stopped)
    {
        if (_socket.poll(ACCEPT_POLL_PERIOD, Socket::SELECT_READ))
        {
            // An error in accepting or queueing one connection is reported here and does not end
            // the accept loop.
            callReportingErrors(
                [this]
                {
                    StreamSocket socket = _socket.acceptConnection();
                    socket.setNoDelay(true);
                    _pDispatcher->enqueue(socket);
                });
        }
    }
}

int TCPServer::currentThreads() const
{
    return _pDispatcher->currentThreads();
}

int TCPServer::totalConnections() const
{
    return _pDispatcher->totalConnections();
}

int TCPServer::currentConnections() const
{
    return _pDispatcher->currentConnections();
}

int TCPServer::maxConcurrentConnections() const
{
    return _pDispatcher->maxConcurrentConnections();
}

int TCPServer::queuedConnections() const
{
    return _pDispatcher->queuedConnections();
}

int TCPServer::refusedConnections() const
{
    return _pDispatcher->refusedConnections();
}

const TCPServerParams& TCPServer::params() const
{
    return _pDispatcher->params();
}

std::string TCPServer::threadName(const ServerSocket& socket)
{
    return "TCPServer: " + socket.address().toString();
}

} // namespace Net
} // namespace Kivo
