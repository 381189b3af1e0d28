/*
 * Hands the same subscriber, SID and time-out to Listener::queueRenewal on each timer run, making
 * no request itself.
 */
#include "subscriptionrenewaltask.h"

#include "kivo/upnp/gena/listener.h"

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
    // The task holds the listener by reference, so the listener must outlive it.
    _listener.queueRenewal(_pSubscriber, _sid, _timeout);
}

} // namespace GENA
} // namespace UPnP
} // namespace Kivo
