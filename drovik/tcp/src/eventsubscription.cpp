/*
 * Subscribes this listener to remote events and keeps those subscriptions alive. Subscribing
 * builds a numbered URI on the local address of the connection, files the task under its
 * subscriber, has the timer repeat it and runs it once directly. Each run sends that URI to the
 * server, as a subscription or, once the task is cancelled, as its withdrawal. The listener's
 * mutex guards the map and the counter, and is held while subscribing and unsubscribing send their
 * frame.
 */
#include "kivo/drovik/tcp/connectionmanager.h"
#include "kivo/drovik/tcp/listener.h"
#include "kivo/drovik/tcp/messageframehandler.h"
#include "kivo/numberformatter.h"

#include <cstring>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

namespace
{

// Marks a client connection that carries the listener's event handler.
const std::string EVENT_FRAME_HANDLER_ATTRIBUTE("EventFrameHandler");

} // namespace

Listener::EventSubscription::EventSubscription(Listener& listener, const std::string& uri, UInt32 number)
    : _listener(listener), _uri(uri)
{
    Connection::Ptr pConnection = _listener.connectionManager().getConnection(_uri);
    Kivo::URI subscriberURI(_uri);
    // The server's frame handler refuses a subscriber URI whose authority differs from the address
    // it sees as this connection's peer.
    subscriberURI.setAuthority(pConnection->localAddress().toString());
    subscriberURI.setFragment(Kivo::NumberFormatter::format(number));
    _subscriberURI = subscriberURI.toString();
    _path = subscriberURI.getPathEtc().substr(1);
}

Listener::EventSubscription::~EventSubscription() = default;

void Listener::EventSubscription::run()
{
    // Read once, so that a cancellation arriving midway cannot mix the two cases within one run.
    bool cancelled = isCancelled();
    // A receiving connection takes at most a full frame's payload; a longer
    // subscriber URI would end that connection, so it is refused here (and
    // a cancellation of it has nothing to cancel on the server).
    if (_subscriberURI.size() > FRAME_MAX_PAYLOAD_SIZE)
    {
        if (cancelled)
            return;
        throw Kivo::InvalidArgumentException("subscriber URI too long for a subscription frame",
                                             _subscriberURI);
    }
    Connection::Ptr pConnection = _listener.connectionManager().getConnection(_uri);
    // The attribute's presence is the mark, so renewals and further subscriptions on the
    // connection push no second handler.
    if (!cancelled && !pConnection->hasAttribute(EVENT_FRAME_HANDLER_ATTRIBUTE))
    {
        pConnection->pushFrameHandler(new EventFrameHandler(Listener::Ptr(&_listener, true)));
        pConnection->setAttribute(EVENT_FRAME_HANDLER_ATTRIBUTE, "");
    }
    // Needs the length check above: a size of 65540 would be cut to 4 here.
    UInt16 size = static_cast<UInt16>(_subscriberURI.size());
    Frame::Ptr pFrame = new Frame(cancelled ? FRAME_TYPE_EVUN : FRAME_TYPE_EVSU, 0, FRAME_FLAG_EOM,
                                  static_cast<UInt16>(FRAME_OFFSET_PAYLOAD + size));
    std::memcpy(pFrame->payloadBegin(), _subscriberURI.data(), size);
    pFrame->setPayloadSize(size);
    pConnection->sendFrame(pFrame);
}

void Listener::subscribeToEvents(Kivo::AutoPtr<EventSubscriber> pEventSubscriber)
{
    Kivo::FastMutex::ScopedLock lock(_mutex);
    UInt32 number = _nextSubscription++;
    // Built before the map is touched: if no connection can be had, an older subscription stays in
    // place.
    EventSubscription::Ptr pSubscription = new EventSubscription(*this, pEventSubscriber->uri(), number);
    auto it = _eventSubscriptions.find(pEventSubscriber);
    if (it != _eventSubscriptions.end())
    {
        // The old one drops out of the timer; the server lets it expire.
        it->second->cancel();
        it->second = pSubscription;
    }
    else
    {
        _eventSubscriptions[pEventSubscriber] = pSubscription;
    }
    // Half the time-out, so a renewal falls due before expiry: 60 seconds give 30000 ms.
    Int32 interval = static_cast<Int32>(getEventSubscriptionTimeout().totalMilliseconds() / 2);
    _timer.scheduleAtFixedRate(pSubscription, interval, interval);
    // The timer's first run comes only after one interval. If this one throws, the subscription is
    // already in the map and scheduled.
    pSubscription->run();
}

void Listener::unsubscribeFromEvents(Kivo::AutoPtr<EventSubscriber> pEventSubscriber)
{
    Kivo::FastMutex::ScopedLock lock(_mutex);
    auto it = _eventSubscriptions.find(pEventSubscriber);
    if (it == _eventSubscriptions.end())
        return;
    EventSubscription::Ptr pSubscription = it->second;
    _eventSubscriptions.erase(it);
    // Must precede run, which picks the frame type by it.
    pSubscription->cancel();
    pSubscription->run();
}

Kivo::AutoPtr<EventSubscriber> Listener::findEventSubscriber(const std::string& path)
{
    Kivo::FastMutex::ScopedLock lock(_mutex);
    for (const auto& entry : _eventSubscriptions)
    {
        if (entry.second->path() == path)
            return entry.first;
    }
    return Kivo::AutoPtr<EventSubscriber>();
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
