#ifndef KIVO_ACTIVESTARTER_H
#define KIVO_ACTIVESTARTER_H

#include "kivo/activerunnable.h"
#include "kivo/threadpool.h"

namespace Kivo {

// Starts an active call for its owner. By default the call runs on a thread
// of the default thread pool; owners that are an ActiveDispatcher use
// ActiveStarter<ActiveDispatcher>, which queues the call on the owner's own
// thread.
template <class OwnerType>
class ActiveStarter
{
public:
    static void start(OwnerType*, ActiveRunnableBase::Ptr pRunnable)
    {
        // The reference that run() releases is taken before the pool may
        // run it, and given back when the pool refuses the call.
        pRunnable->duplicate();
        try
        {
            ThreadPool::defaultPool().start(*pRunnable);
        }
        catch (...)
        {
            pRunnable->release();
            throw;
        }
    }
};

} // namespace Kivo

#endif
