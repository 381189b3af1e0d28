#include "kivo/threadlocal.h"

#include "kivo/singletonholder.h"
#include "kivo/thread.h"

namespace Kivo {

namespace {

// The storage of every thread that was not started by a Thread.
SingletonHolder<ThreadLocalStorage> sharedStorage;

} // namespace

ThreadLocalStorage::ThreadLocalStorage() = default;

ThreadLocalStorage::~ThreadLocalStorage()
{
    for (auto& entry : _map)
        delete entry.second;
}

TLSAbstractSlot*& ThreadLocalStorage::get(const void* key)
{
    return _map[key];
}

ThreadLocalStorage& ThreadLocalStorage::current()
{
    Thread* pThread = Thread::current();
    if (pThread)
        return pThread->tls();
    return *sharedStorage.get();
}

void ThreadLocalStorage::clear()
{
    Thread* pThread = Thread::current();
    if (pThread)
        pThread->clearTLS();
}

} // namespace Kivo
