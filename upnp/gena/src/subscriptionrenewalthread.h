#ifndef KIVO_UPNP_GENA_SUBSCRIPTIONRENEWALTHREAD_H
#define KIVO_UPNP_GENA_SUBSCRIPTIONRENEWALTHREAD_H

#include "kivo/autoptr.h"
#include "kivo/drovik/eventsubscriber.h"
#include "kivo/logger.h"
#include "kivo/runnable.h"

#include <string>

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

class Listener;

// Renews one subscription with a SUBSCRIBE carrying its SID. A device that
// no longer knows the SID (412) gets a fresh subscription instead. Reports
// the outcome through the listener's events; never throws. Deletes itself
// at the end of run.
class SubscriptionRenewalThread : public Kivo::Runnable
{
public:
    SubscriptionRenewalThread(Listener& listener, Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> pSubscriber,
                              const std::string& sid, int timeout);
    ~SubscriptionRenewalThread() override;

    void run() override;

private:
    void renew();

    Listener& _listener;
    Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> _pSubscriber;
    std::string _sid;
    int _timeout;
    Kivo::Logger& _logger;
};

} // namespace GENA
} // namespace UPnP
} // namespace Kivo

#endif
