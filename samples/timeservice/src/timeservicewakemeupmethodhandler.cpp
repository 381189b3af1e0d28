/*
 * Serves one wakeMeUp request by giving serveRequest three steps: read the arguments, call the
 * object, and write the results, of which there are none.
 */
#include "services/timeservicewakemeupmethodhandler.h"

#include "kivo/drovik/staticinitguard.h"
#include "kivo/drovik/typedeserializer.h"
#include "servedrequest.h"
#include "services/timeserviceremoteobject.h"

namespace Services
{

TimeServiceWakeMeUpMethodHandler::TimeServiceWakeMeUpMethodHandler() = default;

TimeServiceWakeMeUpMethodHandler::~TimeServiceWakeMeUpMethodHandler() = default;

void TimeServiceWakeMeUpMethodHandler::invoke(Kivo::Drovik::ServerTransport& transport,
                                              Kivo::Drovik::Deserializer& deserializer,
                                              Kivo::AutoPtr<Kivo::Drovik::RemoteObject> pRemoteObject)
{
    // Spans only the construction of the static names, and is released before the request is read
    // and the object is called.
    Kivo::Drovik::StaticInitGuard DROVIK__NAMES__GUARD;
    static const std::string DROVIK__NAMES[] = {"wakeMeUp", "time", "message"};
    static const std::string DROVIK__REPLY_NAME("wakeMeUpReply");
    DROVIK__NAMES__GUARD.release();
    // The broker hands this skeleton only objects of its own type.
    auto* pObject = static_cast<TimeServiceRemoteObject*>(pRemoteObject.get());
    // Both locals are captured by reference: the first callback fills them and the second passes
    // them on, so reading has to finish before the call. Both are read as mandatory, so a request
    // that lacks its message ends in a fault and the object is not called.
    Kivo::DateTime time;
    std::string message;
    serveRequest(
        transport, deserializer, DROVIK__NAMES[0], DROVIK__REPLY_NAME,
        [&](Kivo::Drovik::Deserializer& request)
        {
            Kivo::Drovik::TypeDeserializer<Kivo::DateTime>::deserialize(DROVIK__NAMES[1], true, request,
                                                                        time);
            Kivo::Drovik::TypeDeserializer<std::string>::deserialize(DROVIK__NAMES[2], true, request,
                                                                     message);
        },
        [&] { pObject->wakeMeUp(time, message); }, [](Kivo::Drovik::Serializer&) {});
}

} // namespace Services
