/*
 * Keeps a TCP server's settings as plain members without a lock, so changing them while another
 * thread reads needs outside locking; the setters of counts assert a positive value before they
 * store it.
 */
#include "kivo/net/tcpserverparams.h"

#include "kivo/bugcheck.h"

namespace Kivo
{
namespace Net
{

// The thread maximum starts at 0, which setMaxThreads asserts against, so 0 tells a reader that no
// maximum was set.
TCPServerParams::TCPServerParams()
    : _threadIdleTime(10, 0), _maxThreads(0), _maxQueued(64), _maxSending(256), _maxSendingPerClient(8),
      _threadPriority(Thread::PRIO_NORMAL)
{
}

TCPServerParams::~TCPServerParams() {}

void TCPServerParams::setThreadIdleTime(const Timespan& idleTime)
{
    _threadIdleTime = idleTime;
}

// The reference is to the member itself, so a later setThreadIdleTime shows through it.
const Timespan& TCPServerParams::getThreadIdleTime() const
{
    return _threadIdleTime;
}

void TCPServerParams::setMaxThreads(int count)
{
    KIVO_ASSERT(count > 0);
    _maxThreads = count;
}

int TCPServerParams::getMaxThreads() const
{
    return _maxThreads;
}

void TCPServerParams::setMaxQueued(int count)
{
    KIVO_ASSERT(count > 0);
    _maxQueued = count;
}

int TCPServerParams::getMaxQueued() const
{
    return _maxQueued;
}

void TCPServerParams::setMaxSendingConnections(int count)
{
    KIVO_ASSERT(count > 0);
    _maxSending = count;
}

int TCPServerParams::getMaxSendingConnections() const
{
    return _maxSending;
}

// Not compared with the total: 300 per client beside a total of 256 is stored as given.
void TCPServerParams::setMaxSendingConnectionsPerClient(int count)
{
    KIVO_ASSERT(count > 0);
    _maxSendingPerClient = count;
}

int TCPServerParams::getMaxSendingConnectionsPerClient() const
{
    return _maxSendingPerClient;
}

void TCPServerParams::setThreadPriority(Thread::Priority prio)
{
    _threadPriority = prio;
}

Thread::Priority TCPServerParams::getThreadPriority() const
{
    return _threadPriority;
}

} // namespace Net
} // namespace Kivo
