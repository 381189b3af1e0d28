#include "kivo/drovik/tcp/eventsubscriptionframehandler.h"

#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/eventdispatcher.h"
#include "kivo/drovik/orb.h"
#include "kivo/drovik/tcp/connection.h"
#include "kivo/drovik/tcp/listener.h"
#include "kivo/drovik/tcp/transport.h"
#include "kivo/timestamp.h"
#include "kivo/uri.h"

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

EventSubscriptionFrameHandler::EventSubscriptionFrameHandler(Kivo::AutoPtr<Listener> pListener)
    : _pListener(pListener)
{
}

EventSubscriptionFrameHandler::~EventSubscriptionFrameHandler() = default;

bool EventSubscriptionFrameHandler::handleFrame(Kivo::AutoPtr<Connection> pConnection, Frame::Ptr pFrame)
{
    UInt32 type = pFrame->type();
    if (type != FRAME_TYPE_EVSU && type != FRAME_TYPE_EVUN)
        return false;

    // On failure the frame stays with the connection, which logs the
    // exception and gives the frame back itself.
    std::string subscriberURI(pFrame->payloadBegin(), pFrame->getPayloadSize());

    // Events go to the address the subscriber URI names. Only the peer of
    // the connection that carried the subscription may be named, so a peer
    // cannot make this process connect elsewhere; the text is compared, so
    // no name from the peer is ever resolved.
    Kivo::URI objectURI(subscriberURI);
    const std::string peer = pConnection->remoteAddress().toString();
    if (objectURI.getAuthority() != peer)
        throw ProtocolException("Subscriber URI does not name the subscribing peer", subscriberURI);
    // Kept in its normal form: the subscriptions of one connection then
    // share the prefix below, however the peer spelt them.
    subscriberURI = objectURI.toString();
    const std::string connectionPrefix = objectURI.getScheme() + "://" + peer + "/";
    // The object's URI as this listener published it.
    objectURI.setAuthority(_pListener->endPoint());
    objectURI.setFragment("");
    const std::string objectURIText = objectURI.toString();
    Kivo::AutoPtr<EventDispatcher> pDispatcher =
        ORB::instance().findEventDispatcher(objectURIText, Transport::PROTOCOL);
    if (type == FRAME_TYPE_EVSU)
    {
        Kivo::Timestamp expiry;
        expiry += _pListener->getEventSubscriptionTimeout().totalMicroseconds();
        // A renewal always passes; a new subscription only while the
        // connection holds fewer than the limit, so that a peer cannot
        // fill the server with subscriptions.
        if (!pDispatcher->renew(subscriberURI, expiry))
        {
            if (pDispatcher->countSubscribers(connectionPrefix) >=
                _pListener->getMaxSubscriptionsPerConnection())
                throw ProtocolException("Too many event subscriptions from one connection", peer);
            pDispatcher->subscribe(subscriberURI, subscriberURI, expiry);
        }
        _pListener->watchSubscriptions(objectURIText);
    }
    else
    {
        pDispatcher->unsubscribe(subscriberURI);
    }
    pConnection->returnFrame(pFrame);
    return true;
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
