#ifndef KIVO_UPNP_GENA_SUBSCRIPTIONRENEWALTASK_H
#define KIVO_UPNP_GENA_SUBSCRIPTIONRENEWALTASK_H

#include "kivo/autoptr.h"
#include "kivo/drovik/eventsubscriber.h"
#include "kivo/util/timertask.h"

#include <string>

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

class Listener;

// Runs on the application's timer at three quarters of the granted
// time-out and hands each renewal to the listener's own renewal thread, so
// the timer thread never waits for the network.
class SubscriptionRenewalTask : public Kivo::Util::TimerTask
{
public:
    SubscriptionRenewalTask(Listener& listener, Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> pSubscriber,
                            const std::string& sid, int timeout);

    // A renewal that cannot be queued is logged and reported as failed;
    // the next period tries again.
    void run() override;

protected:
    ~SubscriptionRenewalTask() override;

private:
    Listener& _listener;
    Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> _pSubscriber;
    std::string _sid;
    int _timeout;
};

} // namespace GENA
} // namespace UPnP
} // namespace Kivo

#endif
