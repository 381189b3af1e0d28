#ifndef KIVO_NET_TCPSERVERPARAMS_H
#define KIVO_NET_TCPSERVERPARAMS_H

#include "kivo/autoptr.h"
#include "kivo/refcountedobject.h"
#include "kivo/thread.h"
#include "kivo/timespan.h"

namespace Kivo
{
namespace Net
{

// Settings of a TCP server, shared by counted pointer between the caller,
// the server and its dispatcher.
class TCPServerParams : public RefCountedObject
{
public:
    typedef AutoPtr<TCPServerParams> Ptr;

    // Idle time 10 seconds, max threads 0 (the pool's capacity), max queued
    // 64, normal priority.
    TCPServerParams();

    // How long a worker waits for a queued connection before it may end.
    void setThreadIdleTime(const Timespan& idleTime);
    const Timespan& getThreadIdleTime() const;
    // The most workers the dispatcher starts; count > 0.
    void setMaxThreads(int count);
    int getMaxThreads() const;
    // The most connections waiting for a worker; count > 0.
    void setMaxQueued(int count);
    int getMaxQueued() const;
    // The most connections whose answer the server sends as their sockets
    // drain, without a worker (TCPServerConnection::resumeAfterOutput), in
    // total (256 by default) and per client address (8 by default);
    // count > 0. A connection beyond them is refused the slot.
    void setMaxSendingConnections(int count);
    int getMaxSendingConnections() const;
    void setMaxSendingConnectionsPerClient(int count);
    int getMaxSendingConnectionsPerClient() const;
    void setThreadPriority(Thread::Priority prio);
    Thread::Priority getThreadPriority() const;

protected:
    ~TCPServerParams() override;

private:
    Timespan _threadIdleTime;
    int _maxThreads;
    int _maxQueued;
    int _maxSending;
    int _maxSendingPerClient;
    Thread::Priority _threadPriority;
};

} // namespace Net
} // namespace Kivo

#endif
