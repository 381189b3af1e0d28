#ifndef SERVICES_TIMESERVICESERVERHELPER_H
#define SERVICES_TIMESERVICESERVERHELPER_H

#include "kivo/autoptr.h"
#include "kivo/sharedptr.h"
#include "services/timeservice.h"
#include "services/timeserviceremoteobject.h"

#include <string>

namespace Kivo
{
namespace Drovik
{
class ORB;
}
} // namespace Kivo

namespace Services
{

// Registers time service objects with the object request broker in one
// call each. Its first use registers the service's skeleton under
// "TimeService"; at exit the skeleton and the objects still registered
// with it are unregistered.
class TimeServiceServerHelper
{
public:
    // Wraps the service object in a remote object, registers it with the
    // listener and returns its URI.
    static std::string registerObject(Kivo::SharedPtr<TimeService> pServiceObject,
                                      const std::string& objectId, const std::string& listenerId);
    static std::string registerRemoteObject(Kivo::AutoPtr<TimeServiceRemoteObject> pRemoteObject,
                                            const std::string& listenerId);
    // Delivers the object's wake-up calls to subscribers of the protocol,
    // replacing an earlier dispatcher of that protocol. NotFoundException
    // "remote object" when uri names no registered time service object.
    static void enableEvents(const std::string& uri, const std::string& protocol);
    // Nothing happens for an unknown URI.
    static void unregisterObject(const std::string& uri);

private:
    TimeServiceServerHelper();
    ~TimeServiceServerHelper();

    TimeServiceServerHelper(const TimeServiceServerHelper&) = delete;
    TimeServiceServerHelper& operator=(const TimeServiceServerHelper&) = delete;

    static TimeServiceServerHelper& instance();

    std::string registerObjectImpl(Kivo::AutoPtr<TimeServiceRemoteObject> pRemoteObject,
                                   const std::string& listenerId);
    void enableEventsImpl(const std::string& uri, const std::string& protocol);
    void unregisterObjectImpl(const std::string& uri);

    Kivo::Drovik::ORB* _pORB;
};

} // namespace Services

#endif
