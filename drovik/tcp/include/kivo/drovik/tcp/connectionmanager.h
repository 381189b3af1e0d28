#ifndef KIVO_DROVIK_TCP_CONNECTIONMANAGER_H
#define KIVO_DROVIK_TCP_CONNECTIONMANAGER_H

#include "kivo/drovik/tcp/connection.h"
#include "kivo/drovik/tcp/socketfactory.h"
#include "kivo/mutex.h"
#include "kivo/net/socketaddress.h"
#include "kivo/threadpool.h"
#include "kivo/timespan.h"
#include "kivo/uri.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <set>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

// Keeps a process's open connections by the address of the other end, so
// every transport talking to one endpoint shares one connection. Opens
// client connections on demand (their reader routines run on the thread
// pool) and files the server connections the listener accepts. Lock order:
// the manager's mutex before a connection's. Not counted: its owner keeps it
// alive longer than every transport and listener using it; the destructor
// waits for the server connections filed here to end.
class ConnectionManager
{
public:
    // Threads: any.
    explicit ConnectionManager(Kivo::ThreadPool& threadPool = Kivo::ThreadPool::defaultPool());
    ConnectionManager(SocketFactory::Ptr pSocketFactory, Kivo::ThreadPool& threadPool);
    // Closes every stored connection and waits until the server
    // connections filed here have ended (aborting those that have not after
    // a while), as they use the manager until their very end. Threads: any
    // but a server connection's, once no transport uses the manager.
    ~ConnectionManager();

    ConnectionManager(const ConnectionManager&) = delete;
    ConnectionManager& operator=(const ConnectionManager&) = delete;

    // An established connection to the URI's host and port, opened and
    // handshaken first when none is stored. Concurrent callers for one
    // endpoint share the one connection being opened. Threads: any.
    Connection::Ptr getConnection(const Kivo::URI& uri);
    // The established connection stored for the address, else null (a
    // stored connection that has ended is dropped). Threads: any.
    Connection::Ptr findConnection(const Kivo::Net::SocketAddress& address);
    // Files a server connection under its peer's address; an older one
    // stored there is aborted and replaced. Threads: any (a server
    // connection's, as it begins and ends).
    void registerConnection(Connection::Ptr pConnection);
    void unregisterConnection(Connection::Ptr pConnection);
    // Closes and forgets every stored connection; the manager stays usable.
    // Threads: any.
    void shutdown();

    // Handed to connections created or registered afterwards; 0 = never.
    // Threads: any.
    void setIdleTimeout(const Kivo::Timespan& timeout);
    Kivo::Timespan getIdleTimeout() const;
    // How long a new connection waits for the server's handshake (4 seconds
    // unless set). Threads: any.
    void setHandshakeTimeout(const Kivo::Timespan& timeout);
    Kivo::Timespan getHandshakeTimeout() const;

    // Threads: any.
    Kivo::ThreadPool& threadPool() { return _threadPool; }

    // The process's manager, made at the first call. Threads: any.
    static ConnectionManager& defaultManager();

protected:
    Connection::Ptr createConnection(const Kivo::URI& uri);

private:
    using ConnectionMap = std::map<Kivo::Net::SocketAddress, Connection::Ptr>;

    SocketFactory::Ptr _pSocketFactory;
    std::atomic<Kivo::Timespan::TimeDiff> _idleTimeout;
    std::atomic<Kivo::Timespan::TimeDiff> _handshakeTimeout;
    Kivo::ThreadPool& _threadPool;
    ConnectionMap _connections;
    std::set<Kivo::Net::SocketAddress> _pending;
    // Server connections between registerConnection and
    // unregisterConnection, whether stored or already closed by shutdown.
    std::map<const Connection*, Connection::Ptr> _served;
    std::condition_variable_any _servedEnded;
    Kivo::FastMutex _mutex;
};

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
