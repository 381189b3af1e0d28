#ifndef KIVO_UPNP_GENA_SUBSCRIPTIONRENEWAL_H
#define KIVO_UPNP_GENA_SUBSCRIPTIONRENEWAL_H

#include "kivo/autoptr.h"
#include "kivo/drovik/eventsubscriber.h"
#include "kivo/logger.h"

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
// the outcome through the listener's events and its log; never throws.
class SubscriptionRenewal
{
public:
    SubscriptionRenewal(Listener& listener, Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> pSubscriber,
                        const std::string& sid, int timeout);
    ~SubscriptionRenewal();

    void run();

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
