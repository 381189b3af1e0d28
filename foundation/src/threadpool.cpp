/*
 * Runs tasks on a set of reusable worker threads that grows on demand up to a maximum and shrinks
 * again when workers stay idle. A start call ends in startWithPriority, which gets a worker from
 * getThread and hands it the task; getThread prefers an idle worker and otherwise lets addThread
 * make one. The worker list, the capacities and the counters are guarded by _mutex. The public
 * methods take it, while housekeep, getThread, addThread and createThread expect their caller to
 * hold it.
 */
#include "kivo/threadpool.h"

#include "kivo/bugcheck.h"
#include "kivo/singletonholder.h"
#include "pooledthread.h"

namespace Kivo {

namespace {

// Housekeeping runs on every AGE_LIMIT-th request for a worker.
const int AGE_LIMIT = 32;

// The default pool is made with the values its documentation gives.
class DefaultThreadPool : public ThreadPool
{
public:
    DefaultThreadPool() : ThreadPool("default", 2, 16, 60, 0) {}
};

} // namespace

ThreadPool::ThreadPool(int minCapacity, int maxCapacity, int idleTime, int stackSize)
    : ThreadPool(std::string(), minCapacity, maxCapacity, idleTime, stackSize)
{
}

ThreadPool::ThreadPool(const std::string& name, int minCapacity, int maxCapacity, int idleTime, int stackSize)
    : _name(name), _minCapacity(minCapacity), _maxCapacity(maxCapacity), _idleTime(idleTime), _serial(0),
      _age(0), _stackSize(stackSize)
{
    KIVO_ASSERT(minCapacity >= 1 && maxCapacity >= minCapacity && idleTime > 0);
    try
    {
        // If this throws, unwinding releases its lock before the handler runs, so stopAll can take
        // the same mutex.
        createMinimum();
    }
    catch (...)
    {
        // The destructor will not run: end the workers already started.
        stopAll();
        throw;
    }
}

ThreadPool::~ThreadPool()
{
    stopAll();
}

void ThreadPool::createMinimum()
{
    FastMutex::ScopedLock lock(_mutex);
    for (int i = 0; i < _minCapacity; i++)
        addThread();
}

void ThreadPool::addCapacity(int n)
{
    FastMutex::ScopedLock lock(_mutex);
    // A negative n lowers the maximum, but not below the minimum. Busy workers are kept even then,
    // because housekeep releases idle ones only.
    KIVO_ASSERT(_maxCapacity + n >= _minCapacity);
    _maxCapacity += n;
    housekeep();
}

int ThreadPool::capacity() const
{
    FastMutex::ScopedLock lock(_mutex);
    return _maxCapacity;
}

void ThreadPool::setStackSize(int stackSize)
{
    FastMutex::ScopedLock lock(_mutex);
    // Existing workers keep their stack size; the new value is used from the next createThread on.
    _stackSize = stackSize;
}

int ThreadPool::getStackSize() const
{
    FastMutex::ScopedLock lock(_mutex);
    return _stackSize;
}

int ThreadPool::used() const
{
    FastMutex::ScopedLock lock(_mutex);
    int count = 0;
    for (const auto& pThread : _threads)
    {
        if (!pThread->idle())
            ++count;
    }
    return count;
}

int ThreadPool::allocated() const
{
    FastMutex::ScopedLock lock(_mutex);
    return static_cast<int>(_threads.size());
}

int ThreadPool::available() const
{
    FastMutex::ScopedLock lock(_mutex);
    int count = 0;
    for (const auto& pThread : _threads)
    {
        if (pThread->idle())
            ++count;
    }
    // Idle workers plus those that could still be made: with 2 workers, 1 of them idle, and a
    // maximum of 16, this is 1 + 16 - 2 = 15.
    return count + _maxCapacity - static_cast<int>(_threads.size());
}

void ThreadPool::start(Runnable& target)
{
    startWithPriority(Thread::PRIO_NORMAL, target, std::string());
}

void ThreadPool::start(Runnable& target, const std::string& name)
{
    startWithPriority(Thread::PRIO_NORMAL, target, name);
}

void ThreadPool::startWithPriority(Thread::Priority priority, Runnable& target)
{
    startWithPriority(priority, target, std::string());
}

void ThreadPool::startWithPriority(Thread::Priority priority, Runnable& target, const std::string& name)
{
    // The task is handed over before the lock goes, so a concurrent
    // stopAll() or housekeeping cannot release the worker in between.
    FastMutex::ScopedLock lock(_mutex);
    getThread()->start(priority, target, name);
}

void ThreadPool::stopAll()
{
    FastMutex::ScopedLock lock(_mutex);
    for (const auto& pThread : _threads)
        pThread->release();
    // The emptied pool remains usable, as the next start finds no idle worker and makes a new one.
    _threads.clear();
}

void ThreadPool::joinAll()
{
    FastMutex::ScopedLock lock(_mutex);
    // The lock is held during the joins, so no other thread can start a task through the pool
    // meanwhile.
    for (const auto& pThread : _threads)
        pThread->join();
    housekeep();
}

void ThreadPool::collect()
{
    FastMutex::ScopedLock lock(_mutex);
    housekeep();
}

// Releases workers idle for _idleTime or longer, as far as the minimum allows. With a minimum of
// 2, 3 busy workers, 1 recently idle and 4 expired, the limit is 4 and all the expired ones go.
// With 5 expired workers and no others, the limit is raised from 0 to 2, so two of them stay.
void ThreadPool::housekeep()
{
    _age = 0;
    if (static_cast<int>(_threads.size()) <= _minCapacity)
        return;

    ThreadVec idleThreads;
    ThreadVec expiredThreads;
    ThreadVec activeThreads;
    idleThreads.reserve(_threads.size());
    expiredThreads.reserve(_threads.size());
    activeThreads.reserve(_threads.size());
    for (const auto& pThread : _threads)
    {
        if (pThread->idle())
        {
            if (pThread->idleTime() < _idleTime)
                idleThreads.push_back(pThread);
            else
                expiredThreads.push_back(pThread);
        }
        else
        {
            activeThreads.push_back(pThread);
        }
    }
    int n = static_cast<int>(activeThreads.size());
    int limit = static_cast<int>(idleThreads.size()) + n;
    if (limit < _minCapacity)
        limit = _minCapacity;
    // Expired workers go last, so the places below the limit are filled with recently used ones
    // first.
    idleThreads.insert(idleThreads.end(), expiredThreads.begin(), expiredThreads.end());
    // The local vectors share ownership, so the workers outlive this clearing while the list is
    // rebuilt.
    _threads.clear();
    for (const auto& pThread : idleThreads)
    {
        if (n < limit)
        {
            _threads.push_back(pThread);
            ++n;
        }
        else
        {
            pThread->release();
        }
    }
    // Busy workers go to the back, which lets the search in getThread meet the idle ones first.
    _threads.insert(_threads.end(), activeThreads.begin(), activeThreads.end());
}

PooledThread* ThreadPool::getThread()
{
    if (++_age == AGE_LIMIT)
        housekeep();

    PooledThread* pThread = nullptr;
    for (const auto& pCandidate : _threads)
    {
        if (pCandidate->idle())
        {
            pThread = pCandidate.get();
            break;
        }
    }
    if (!pThread)
    {
        // Fails at once instead of waiting for a worker. The count can exceed a maximum that
        // addCapacity has lowered, hence the comparison with >=.
        if (static_cast<int>(_threads.size()) >= _maxCapacity)
            throw NoThreadAvailableException();
        pThread = addThread();
    }
    pThread->activate();
    return pThread;
}

PooledThread* ThreadPool::addThread()
{
    std::shared_ptr<PooledThread> pThread = createThread();
    // Room first: a started worker must not be lost to a failing append.
    _threads.reserve(_threads.size() + 1);
    // Listed only once started: if start throws, the list holds no worker without a thread.
    pThread->start();
    _threads.push_back(pThread);
    return pThread.get();
}

std::shared_ptr<PooledThread> ThreadPool::createThread()
{
    // Numbers are not reused after a worker is released, so names stay distinct within the pool;
    // the default pool's first worker is "default[#1]".
    ++_serial;
    return std::make_shared<PooledThread>(_name + "[#" + std::to_string(_serial) + "]", _stackSize);
}

ThreadPool& ThreadPool::defaultPool()
{
    // Made on first use, so destroyed at exit before every object of
    // namespace scope, whatever the order the linker gave those: its
    // threads end while the loggers, the registries and the thread-local
    // storage they may still use are there.
    static SingletonHolder<DefaultThreadPool> holder;
    return *holder.get();
}

} // namespace Kivo
