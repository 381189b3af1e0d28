#include "kivo/net/tcpserverdispatcher.h"

#include "kivo/autoptr.h"
#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/net/tcpconnectionnotification.h"
#include "kivo/scopedlock.h"

#include <memory>

namespace Kivo
{
namespace Net
{

namespace
{

const char* const WORKER_THREAD_NAME = "TCPServerConnection";

} // namespace

TCPServerDispatcher::TCPServerDispatcher(TCPServerConnectionFactory::Ptr pFactory, ThreadPool& threadPool,
                                         TCPServerParams::Ptr pParams)
    : _rc(1), _pParams(pParams), _currentThreads(0), _totalConnections(0), _currentConnections(0),
      _maxConcurrentConnections(0), _refusedConnections(0), _stopped(false), _pConnectionFactory(pFactory),
      _threadPool(threadPool)
{
    KIVO_ASSERT_NOT_NULL(pFactory.get());
    if (_pParams.isNull())
        _pParams = new TCPServerParams;
    if (_pParams->getMaxThreads() == 0)
        _pParams->setMaxThreads(threadPool.capacity());
}

TCPServerDispatcher::~TCPServerDispatcher() {}

void TCPServerDispatcher::duplicate()
{
    ScopedLock<FastMutex> lock(_mutex);
    ++_rc;
}

void TCPServerDispatcher::release()
{
    bool last;
    {
        ScopedLock<FastMutex> lock(_mutex);
        last = --_rc == 0;
    }
    if (last)
        delete this;
}

void TCPServerDispatcher::run()
{
    // The reference this worker holds was taken in enqueue(), before the
    // worker was started, so the dispatcher outlives a worker that has not
    // run yet. It is given back, and the worker counted off, on every way
    // out of the loop - also when the factory fails.
    struct WorkerExit
    {
        TCPServerDispatcher* pDispatcher;
        bool countedOff;
        ~WorkerExit()
        {
            if (!countedOff)
            {
                ScopedLock<FastMutex> lock(pDispatcher->_mutex);
                --pDispatcher->_currentThreads;
            }
            pDispatcher->release();
        }
    } exit{this, false};

    long idleTime = long(_pParams->getThreadIdleTime().totalMilliseconds());
    for (;;)
    {
        AutoPtr<Notification> pNotification(_queue.waitDequeueNotification(idleTime));
        if (pNotification)
        {
            TCPConnectionNotification* pConnectionNotification =
                dynamic_cast<TCPConnectionNotification*>(pNotification.get());
            if (pConnectionNotification)
            {
                std::unique_ptr<TCPServerConnection> pConnection(
                    _pConnectionFactory->createConnection(pConnectionNotification->socket()));
                KIVO_ASSERT_NOT_NULL(pConnection.get());
                pNotification = nullptr; // the connection object holds the socket now
                pConnection->_pDispatcher = this;
                beginConnection();
                pConnection->start();
                endConnection();
            }
        }
        if (workerShouldEnd())
        {
            exit.countedOff = true;
            return;
        }
    }
}

bool TCPServerDispatcher::workerShouldEnd()
{
    ScopedLock<FastMutex> lock(_mutex);
    if (_stopped || (_currentThreads > 1 && _queue.empty()))
    {
        --_currentThreads;
        return true;
    }
    return false;
}

void TCPServerDispatcher::enqueue(const StreamSocket& socket)
{
    ScopedLock<FastMutex> lock(_mutex);
    if (_queue.size() < _pParams->getMaxQueued())
    {
        _queue.enqueueNotification(new TCPConnectionNotification(socket));
        if (!_queue.hasIdleThreads() && _currentThreads < _pParams->getMaxThreads())
        {
            ++_rc; // the new worker's reference
            try
            {
                _threadPool.startWithPriority(_pParams->getThreadPriority(), *this, WORKER_THREAD_NAME);
                ++_currentThreads;
            }
            catch (Exception&)
            {
                // No thread free: the connection waits for a busy worker.
                --_rc;
            }
        }
    }
    else
    {
        ++_refusedConnections;
    }
}

void TCPServerDispatcher::stop()
{
    {
        ScopedLock<FastMutex> lock(_mutex);
        _stopped = true;
    }
    _queue.clear();
    _queue.wakeUpAll();
}

int TCPServerDispatcher::currentThreads() const
{
    ScopedLock<FastMutex> lock(_mutex);
    return _currentThreads;
}

int TCPServerDispatcher::totalConnections() const
{
    ScopedLock<FastMutex> lock(_mutex);
    return _totalConnections;
}

int TCPServerDispatcher::currentConnections() const
{
    ScopedLock<FastMutex> lock(_mutex);
    return _currentConnections;
}

int TCPServerDispatcher::maxConcurrentConnections() const
{
    ScopedLock<FastMutex> lock(_mutex);
    return _maxConcurrentConnections;
}

int TCPServerDispatcher::queuedConnections() const
{
    return _queue.size();
}

int TCPServerDispatcher::refusedConnections() const
{
    ScopedLock<FastMutex> lock(_mutex);
    return _refusedConnections;
}

void TCPServerDispatcher::beginConnection()
{
    ScopedLock<FastMutex> lock(_mutex);
    ++_totalConnections;
    ++_currentConnections;
    if (_currentConnections > _maxConcurrentConnections)
        _maxConcurrentConnections = _currentConnections;
}

void TCPServerDispatcher::endConnection()
{
    ScopedLock<FastMutex> lock(_mutex);
    --_currentConnections;
}

} // namespace Net
} // namespace Kivo
