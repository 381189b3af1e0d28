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
    void setThreadPriority(Thread::Priority prio);
    Thread::Priority getThreadPriority() const;

protected:
    ~TCPServerParams() override;

private:
    Timespan _threadIdleTime;
    int _maxThreads;
    int _maxQueued;
    Thread::Priority _threadPriority;
};

} // namespace Net
} // namespace Kivo

#endif
