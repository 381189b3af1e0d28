#ifndef KIVO_DROVIK_TCP_POOLEDRUN_H
#define KIVO_DROVIK_TCP_POOLEDRUN_H

#include "kivo/autoptr.h"
#include "kivo/threadpool.h"

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

// Starts a reference-counted runnable on a thread pool without waiting for
// it to begin. From the hand-over until its run takes it, the object holds
// a counted reference to itself, so whoever started it may let go at once
// and the pool never runs a destroyed object. A member of the runnable.
template <class T> class PooledRun
{
public:
    PooledRun() = default;
    PooledRun(const PooledRun&) = delete;
    PooledRun& operator=(const PooledRun&) = delete;

    // The pool's exception (no free thread) leaves the object unheld.
    void start(Kivo::ThreadPool& pool, T& task)
    {
        _pTask.assign(&task, true);
        try
        {
            pool.start(task);
        }
        catch (...)
        {
            _pTask = Kivo::AutoPtr<T>();
            throw;
        }
    }

    // The first thing run does: the reference the start left, or a new one
    // when run was called some other way. Run keeps it until it returns.
    Kivo::AutoPtr<T> take(T& task)
    {
        Kivo::AutoPtr<T> pTask;
        pTask.swap(_pTask);
        if (!pTask)
            pTask.assign(&task, true);
        return pTask;
    }

private:
    Kivo::AutoPtr<T> _pTask;
};

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
