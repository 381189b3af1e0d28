#include "subscriptionrenewaltask.h"

#include "subscriptionrenewalthread.h"

#include "kivo/threadpool.h"

#include <memory>

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

SubscriptionRenewalTask::SubscriptionRenewalTask(Listener& listener,
                                                 Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> pSubscriber,
                                                 const std::string& sid, int timeout)
    : _listener(listener), _pSubscriber(pSubscriber), _sid(sid), _timeout(timeout)
{
}

SubscriptionRenewalTask::~SubscriptionRenewalTask() = default;

void SubscriptionRenewalTask::run()
{
    std::unique_ptr<SubscriptionRenewalThread> pThread(
        new SubscriptionRenewalThread(_listener, _pSubscriber, _sid, _timeout));
    try
    {
        Kivo::ThreadPool::defaultPool().start(*pThread);
        pThread.release();
    }
    catch (...)
    {
    }
}

} // namespace GENA
} // namespace UPnP
} // namespace Kivo
