/*
 * Turns one incoming event message into a firing of the proxy's wakeUp; no reply or fault is sent.
 * The proxy pointer is shared between invoke and detach, which may run on different threads, so
 * both touch it only under the mutex.
 */
#include "services/timeserviceevent__wakeupmethodhandler.h"

#include "kivo/drovik/deserializer.h"
#include "kivo/drovik/staticinitguard.h"
#include "kivo/drovik/typedeserializer.h"
#include "services/timeserviceproxy.h"

namespace Services
{

using Kivo::Drovik::SerializerBase;

TimeServiceEvent__wakeUpMethodHandler::TimeServiceEvent__wakeUpMethodHandler(TimeServiceProxy* pProxy)
    : _pProxy(pProxy)
{
}

TimeServiceEvent__wakeUpMethodHandler::~TimeServiceEvent__wakeUpMethodHandler() = default;

void TimeServiceEvent__wakeUpMethodHandler::invoke(Kivo::Drovik::ServerTransport&,
                                                   Kivo::Drovik::Deserializer& deserializer,
                                                   Kivo::AutoPtr<Kivo::Drovik::RemoteObject>)
{
    Kivo::Drovik::StaticInitGuard DROVIK__NAMES__GUARD;
    static const std::string DROVIK__NAMES[] = {"wakeUp", "value"};
    DROVIK__NAMES__GUARD.release();
    std::string value;
    // The message is read in full before the proxy is checked, so an event that arrives after
    // detach is still consumed. A failure to read is not caught here and goes to the caller.
    deserializer.deserializeMessageBegin(DROVIK__NAMES[0], SerializerBase::MESSAGE_EVENT);
    Kivo::Drovik::TypeDeserializer<std::string>::deserialize(DROVIK__NAMES[1], true, deserializer, value);
    deserializer.deserializeMessageEnd(DROVIK__NAMES[0], SerializerBase::MESSAGE_EVENT);
    // Held while the delegates run, so detach() cannot return while the
    // proxy is still in use here.
    Kivo::FastMutex::ScopedLock lock(_mutex);
    if (!_pProxy)
        return;
    try
    {
        _pProxy->wakeUp(nullptr, value);
    }
    catch (...)
    {
        // The program's delegate failed; the event itself was delivered.
    }
}

void TimeServiceEvent__wakeUpMethodHandler::detach()
{
    Kivo::FastMutex::ScopedLock lock(_mutex);
    // From here on invoke finds null and returns without firing, so the proxy may be destroyed
    // once this has returned.
    _pProxy = nullptr;
}

} // namespace Services
