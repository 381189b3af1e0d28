#include "kivo/thread.h"

#include "kivo/threadlocal.h"

#include <atomic>

namespace Kivo {

Thread::Thread() : _id(uniqueId()), _name(makeName()) {}

Thread::Thread(const std::string& name) : _id(uniqueId()), _name(name) {}

Thread::~Thread() = default;

std::string Thread::getName() const
{
    FastMutex::ScopedLock lock(_mutex);
    return _name;
}

void Thread::setName(const std::string& name)
{
    FastMutex::ScopedLock lock(_mutex);
    _name = name;
    setOSNameImpl(_name);
}

void Thread::setPriority(Priority prio)
{
    setPriorityImpl(prio);
}

void Thread::start(Runnable& target)
{
    // The name is held while the thread is made, so a concurrent setName
    // cannot be overtaken by the name given at the start.
    FastMutex::ScopedLock lock(_mutex);
    startImpl(&target, nullptr, nullptr, _name);
}

void Thread::start(Callable target, void* pData)
{
    FastMutex::ScopedLock lock(_mutex);
    startImpl(nullptr, target, pData, _name);
}

void Thread::join()
{
    joinImpl();
}

void Thread::join(long milliseconds)
{
    if (!joinImpl(milliseconds))
        throw TimeoutException();
}

bool Thread::tryJoin(long milliseconds)
{
    return joinImpl(milliseconds);
}

Thread* Thread::current()
{
    return static_cast<Thread*>(currentImpl());
}

ThreadLocalStorage& Thread::tls()
{
    if (!_pTLS)
        _pTLS = std::make_unique<ThreadLocalStorage>();
    return *_pTLS;
}

void Thread::clearTLS()
{
    // Detached first: a value's destructor that reads a thread-local
    // variable gets a fresh storage, not the one being deleted.
    std::unique_ptr<ThreadLocalStorage> pTLS = std::move(_pTLS);
}

std::string Thread::makeName() const
{
    return "#" + std::to_string(_id);
}

int Thread::uniqueId()
{
    static std::atomic<int> counter(0);
    return ++counter;
}

} // namespace Kivo
