/*
 * Dispatches one incoming message to the handler registered under its method name. invoke() lets
 * the transport begin the request, reads the message type and name, runs the handler or replies
 * with a fault, then ends the request and flushes the deferred events.
 */
#include "kivo/drovik/skeleton.h"

#include "kivo/drovik/deferreddelivery.h"
#include "kivo/drovik/deserializer.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/remoteobject.h"
#include "kivo/drovik/serializer.h"
#include "kivo/drovik/servertransport.h"

namespace Kivo
{
namespace Drovik
{

Skeleton::Skeleton() = default;

Skeleton::~Skeleton() = default;

void Skeleton::addMethodHandler(const std::string& methodName, AutoPtr<MethodHandler> pMethodHandler)
{
    _handlers.insert(std::make_pair(methodName, pMethodHandler));
}

bool Skeleton::invoke(ServerTransport& transport, AutoPtr<RemoteObject> pRemoteObject)
{
    // Events the handler fires leave once the request has been answered.
    DeferredDelivery deferred;
    Deserializer& deserializer = transport.beginRequest();
    std::string methodName;
    // Fills in methodName as well, which the lookup below depends on.
    SerializerBase::MessageType type = deserializer.findMessage(methodName);
    if (type != SerializerBase::MESSAGE_REQUEST && type != SerializerBase::MESSAGE_EVENT)
        throw UnexpectedMessageException("request or event message expected");

    bool found = false;
    auto it = _handlers.find(methodName);
    if (it != _handlers.end())
    {
        it->second->invoke(transport, deserializer, pRemoteObject);
        found = true;
    }
    else
    {
        MethodNotFoundException exc(methodName);
        // An unknown method is answered rather than thrown: the fault goes out, the request ends
        // as usual and the caller gets false.
        transport.sendReply(SerializerBase::MESSAGE_FAULT).serializeFaultMessage(methodName, exc);
    }
    transport.endRequest();
    deferred.flush();
    return found;
}

} // namespace Drovik
} // namespace Kivo
