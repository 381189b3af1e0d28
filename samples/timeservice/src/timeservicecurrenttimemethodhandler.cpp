/*
 * Answers "currentTime" by handing serveRequest three callbacks around one local result: the first
 * reads nothing, since the request has no arguments, the second fills the result from the remote
 * object, and the third writes it as the return value.
 */
#include "services/timeservicecurrenttimemethodhandler.h"

#include "kivo/drovik/staticinitguard.h"
#include "kivo/drovik/typeserializer.h"
#include "servedrequest.h"
#include "services/timeserviceremoteobject.h"

namespace Services
{

TimeServiceCurrentTimeMethodHandler::TimeServiceCurrentTimeMethodHandler() = default;

TimeServiceCurrentTimeMethodHandler::~TimeServiceCurrentTimeMethodHandler() = default;

void TimeServiceCurrentTimeMethodHandler::invoke(Kivo::Drovik::ServerTransport& transport,
                                                 Kivo::Drovik::Deserializer& deserializer,
                                                 Kivo::AutoPtr<Kivo::Drovik::RemoteObject> pRemoteObject)
{
    // The guard spans only the set-up of the static names; it is released before the request is
    // served, so it is not held during the object's call.
    Kivo::Drovik::StaticInitGuard DROVIK__NAMES__GUARD;
    static const std::string DROVIK__NAMES[] = {"currentTime"};
    static const std::string DROVIK__REPLY_NAME("currentTimeReply");
    DROVIK__NAMES__GUARD.release();
    // The broker hands this skeleton only objects of its own type.
    auto* pObject = static_cast<TimeServiceRemoteObject*>(pRemoteObject.get());
    // The callbacks capture this by reference, which holds because serveRequest runs them before
    // it returns.
    Kivo::DateTime result;
    serveRequest(
        transport, deserializer, DROVIK__NAMES[0], DROVIK__REPLY_NAME, [](Kivo::Drovik::Deserializer&) {},
        [&] { result = pObject->currentTime(); },
        [&](Kivo::Drovik::Serializer& serializer)
        {
            Kivo::Drovik::TypeSerializer<Kivo::DateTime>::serialize(
                Kivo::Drovik::SerializerBase::RETURN_PARAM, result, serializer);
        });
}

} // namespace Services
