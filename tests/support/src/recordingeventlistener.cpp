/*
 * Keeps event subscribers in a map by URI and hands one of them an event built in memory when a
 * test calls deliver(). Subscribing and unsubscribing leave a line in the journal, unless a flag
 * makes them throw first. The mutex guards the map alone; the journal locks itself.
 */
#include "kivo/testsupport/recordingeventlistener.h"

#include "kivo/drovik/remoteobject.h"
#include "kivo/drovik/skeleton.h"
#include "kivo/exception.h"
#include "kivo/testsupport/recordingtransport.h"

namespace Kivo
{
namespace Test
{

RecordingEventListener::RecordingEventListener(Journal& journal, const std::string& endPoint,
                                               const std::string& protocol)
    : Kivo::Drovik::EventListener(endPoint), _journal(journal), _protocol(protocol)
{
}

RecordingEventListener::~RecordingEventListener() = default;

std::string RecordingEventListener::createURI(const std::string& typeId, const std::string& objectId)
{
    return _protocol + "://" + endPoint() + "/" + _protocol + "/" + typeId + "/" + objectId;
}

bool RecordingEventListener::handlesURI(const std::string& uri)
{
    // A URI shorter than the expected prefix compares as unequal, so it is refused without an
    // exception.
    return uri.compare(0, _protocol.size() + 3 + endPoint().size(), _protocol + "://" + endPoint()) == 0;
}

void RecordingEventListener::subscribeToEvents(Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> pSubscriber)
{
    if (failSubscribe)
        throw Kivo::IOException("recorded failure", "subscribe");
    _journal.note("subscribe " + pSubscriber->uri());
    FastMutex::ScopedLock lock(_mutex);
    // A second subscriber with the same URI replaces the first.
    _subscribers[pSubscriber->uri()] = pSubscriber;
}

void RecordingEventListener::unsubscribeFromEvents(Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> pSubscriber)
{
    if (failUnsubscribe)
        throw Kivo::IOException("recorded failure", "unsubscribe");
    _journal.note("unsubscribe " + pSubscriber->uri());
    FastMutex::ScopedLock lock(_mutex);
    _subscribers.erase(pSubscriber->uri());
}

bool RecordingEventListener::deliver(const std::string& uri, const std::string& name,
                                     const std::string* pValue)
{
    // The counted pointer keeps the subscriber alive once the lock is gone. The handler runs
    // unlocked, so it can subscribe or unsubscribe here without waiting for a mutex its own thread
    // holds.
    Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> pSubscriber;
    {
        FastMutex::ScopedLock lock(_mutex);
        auto it = _subscribers.find(uri);
        if (it == _subscribers.end())
            throw Kivo::NotFoundException("event subscriber", uri);
        pSubscriber = it->second;
    }
    RecordingServerTransport transport(_journal);
    transport.request.messageName = name;
    transport.request.messageType = Kivo::Drovik::SerializerBase::MESSAGE_EVENT;
    // Without a value the event carries no "value" entry, and a mandatory read of it throws
    // MissingParamException.
    if (pValue)
        transport.request.values["value"] = *pValue;
    return pSubscriber->invoke(transport, nullptr);
}

bool RecordingEventListener::subscribed(const std::string& uri) const
{
    FastMutex::ScopedLock lock(_mutex);
    return _subscribers.count(uri) != 0;
}

} // namespace Test
} // namespace Kivo
