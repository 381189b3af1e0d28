#ifndef KIVO_UPNP_GENA_INITIALEVENTNOTIFICATIONTHREAD_H
#define KIVO_UPNP_GENA_INITIALEVENTNOTIFICATIONTHREAD_H

#include "kivo/autoptr.h"
#include "kivo/drovik/eventdispatcher.h"
#include "kivo/logger.h"
#include "kivo/runnable.h"
#include "kivo/timestamp.h"

#include <string>

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

class Listener;

// Sends a new subscriber the current state (SEQ 0) shortly after its
// subscription was answered, then registers it with the dispatcher, so
// later events cannot overtake the initial one. A failure is logged and
// leaves the subscriber unregistered. Deletes itself at the end of run.
class InitialEventNotificationThread : public Kivo::Runnable
{
public:
    InitialEventNotificationThread(Listener& listener,
                                   Kivo::AutoPtr<Kivo::Drovik::EventDispatcher> pDispatcher,
                                   const std::string& callbackURL, const std::string& sid,
                                   const std::string& path, const Kivo::Timestamp& expireTime);
    ~InitialEventNotificationThread() override;

    void run() override;

private:
    void notifyAndRegister();

    Listener& _listener;
    Kivo::AutoPtr<Kivo::Drovik::EventDispatcher> _pDispatcher;
    std::string _callbackURL;
    std::string _sid;
    std::string _path;
    Kivo::Timestamp _expireTime;
    Kivo::Logger& _logger;
};

} // namespace GENA
} // namespace UPnP
} // namespace Kivo

#endif
