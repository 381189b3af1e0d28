#ifndef KIVO_NET_TCPSERVERDISPATCHER_H
#define KIVO_NET_TCPSERVERDISPATCHER_H

#include "kivo/mutex.h"
#include "kivo/net/streamsocket.h"
#include "kivo/net/tcpserverconnectionfactory.h"
#include "kivo/net/tcpserverparams.h"
#include "kivo/notificationqueue.h"
#include "kivo/runnable.h"
#include "kivo/threadpool.h"

namespace Kivo
{
namespace Net
{

// Queues accepted connections and serves them on pool threads. Workers are
// started only when none is waiting, up to max threads, and keep taking
// connections until they have been idle while others run. Reference counted:
// the server and every worker hold a reference.
class TCPServerDispatcher : public Runnable
{
public:
    // Missing parameters get the defaults; max threads 0 becomes the pool's
    // capacity (in the parameter object shared with the caller).
    TCPServerDispatcher(TCPServerConnectionFactory::Ptr pFactory, ThreadPool& threadPool,
                        TCPServerParams::Ptr pParams);

    void duplicate();
    // Deletes the dispatcher when the last reference is given back.
    void release();

    // The worker loop.
    void run() override;

    // Queues the connection, or refuses it (closing it) when the queue is full.
    void enqueue(const StreamSocket& socket);
    // Drops the queued connections and wakes every waiting worker; does not
    // wait for workers that are serving a connection.
    void stop();

    int currentThreads() const;
    int totalConnections() const;
    int currentConnections() const;
    int maxConcurrentConnections() const;
    int queuedConnections() const;
    int refusedConnections() const;
    const TCPServerParams& params() const { return *_pParams; }

protected:
    ~TCPServerDispatcher() override;

    void beginConnection();
    void endConnection();

private:
    TCPServerDispatcher(const TCPServerDispatcher&) = delete;
    TCPServerDispatcher& operator=(const TCPServerDispatcher&) = delete;

    // Under the mutex: whether the calling worker should end, counting it off
    // when it should.
    bool workerShouldEnd();

    int _rc;
    TCPServerParams::Ptr _pParams;
    int _currentThreads;
    int _totalConnections;
    int _currentConnections;
    int _maxConcurrentConnections;
    int _refusedConnections;
    bool _stopped;
    NotificationQueue _queue;
    TCPServerConnectionFactory::Ptr _pConnectionFactory;
    ThreadPool& _threadPool;
    mutable FastMutex _mutex;
};

} // namespace Net
} // namespace Kivo

#endif
