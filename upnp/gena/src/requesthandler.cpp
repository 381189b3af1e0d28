#include "kivo/upnp/gena/requesthandler.h"

#include "notifyrequest.h"
#include "servertransport.h"
#include "timeoutheader.h"

#include "kivo/drovik/eventdispatcher.h"
#include "kivo/drovik/orb.h"
#include "kivo/drovik/transportfactorymanager.h"
#include "kivo/exception.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/net/socketaddress.h"
#include "kivo/numberformatter.h"
#include "kivo/stringfunctions.h"
#include "kivo/upnp/gena/listener.h"
#include "kivo/upnp/gena/stateprovider.h"
#include "kivo/upnp/gena/transport.h"
#include "kivo/upnp/requestopening.h"
#include "kivo/uuid.h"
#include "kivo/uuidgenerator.h"

#include <memory>
#include <mutex>
#include <optional>

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

namespace
{

const std::string SID_PREFIX = "uuid:";
// The transport attribute holding the address of the host a subscription
// came from.
const std::string SOURCE_HOST = "source-host";
// How long a notification for an unknown SID waits while subscriptions are
// being made, in milliseconds.
const long PENDING_SUBSCRIPTION_WAIT = 5000;

// The duration a subscription is granted: what was asked (0 for infinite),
// but no more than the maximum when there is one.
int grantedTimeout(int requested, int maximum)
{
    if (maximum < 1)
        return requested;
    return requested == 0 || requested > maximum ? maximum : requested;
}

// A subscription id a peer cannot guess: a random UUID.
std::string createSID()
{
    Kivo::UUIDGenerator generator;
    return SID_PREFIX + generator.createRandom().toString();
}

// Taken while a new subscription is checked against the share and the cap
// and entered, so that concurrent SUBSCRIBEs cannot pass the checks
// together. Nothing under it waits for a peer.
std::mutex& admission()
{
    static std::mutex mutex;
    return mutex;
}

// Holds a transport's queued notifications for as long as it lives.
class NotificationHold
{
public:
    explicit NotificationHold(Transport* pTransport) : _pTransport(pTransport)
    {
        if (_pTransport)
            _pTransport->holdNotifications();
    }
    ~NotificationHold()
    {
        if (_pTransport)
            _pTransport->releaseNotifications();
    }
    NotificationHold(const NotificationHold&) = delete;
    NotificationHold& operator=(const NotificationHold&) = delete;

private:
    Transport* _pTransport;
};

} // namespace

RequestHandler::RequestHandler(Listener& listener)
    : _listener(listener), _logger(Kivo::Logger::get("UPnP.GENA.RequestHandler"))
{
}

RequestHandler::~RequestHandler() = default;

void RequestHandler::handleRequest(Kivo::Net::HTTPServerRequest& request,
                                   Kivo::Net::HTTPServerResponse& response)
{
    if (Kivo::UPnP::openRequest(_logger, request, response,
                                {{Listener::HDR_CALLBACK, "Callback"}, {Transport::HDR_SID, "SID"}}))
        return;
    const std::string& method = request.getMethod();
    if (method == Transport::NOTIFY)
        handleNotify(request, response);
    else if (method == Listener::SUBSCRIBE)
        handleSubscribe(request, response);
    else if (method == Listener::UNSUBSCRIBE)
        handleUnsubscribe(request, response);
    else
        sendResponse(response, Kivo::Net::HTTPResponse::HTTP_METHOD_NOT_ALLOWED);
}

void RequestHandler::handleSubscribe(Kivo::Net::HTTPServerRequest& request,
                                     Kivo::Net::HTTPServerResponse& response)
{
    const std::string callback = request.get(Listener::HDR_CALLBACK, Listener::EMPTY);
    const std::string nt = request.get(Transport::HDR_NT, Listener::EMPTY);
    const std::string timeoutHeader = request.get(Listener::HDR_TIMEOUT, Listener::EMPTY);
    std::string sid = request.get(Transport::HDR_SID, Listener::EMPTY);

    if (callback.empty() && sid.empty())
        return sendResponse(response, Kivo::Net::HTTPResponse::HTTP_PRECONDITION_FAILED);
    if (!sid.empty() && (!callback.empty() || !nt.empty()))
        return sendResponse(response, Kivo::Net::HTTPResponse::HTTP_BAD_REQUEST);
    std::vector<std::string> callbackURLList;
    if (!callback.empty())
    {
        try
        {
            callbackURLList = callbackURLs(callback);
        }
        catch (const Kivo::InvalidArgumentException&)
        {
            return sendResponse(response, Kivo::Net::HTTPResponse::HTTP_PRECONDITION_FAILED);
        }
    }
    if (sid.empty() && nt != Transport::UPNP_EVENT)
        return sendResponse(response, Kivo::Net::HTTPResponse::HTTP_PRECONDITION_FAILED);
    int timeout = _listener.getEventSubscriptionTimeout();
    if (!timeoutHeader.empty())
    {
        int requested = 0;
        if (!parseTimeoutHeader(timeoutHeader, requested))
            return sendResponse(response, Kivo::Net::HTTPResponse::HTTP_PRECONDITION_FAILED);
        // "Second-0" or a negative count asks for a subscription that has
        // already run out; it gets the default, as one asking for nothing.
        if (requested > 0 || Kivo::icompare(timeoutHeader, Listener::TIMEOUT_INFINITE) == 0)
            timeout = requested;
    }
    if (!sid.empty() && sid.compare(0, SID_PREFIX.size(), SID_PREFIX) != 0)
        return sendResponse(response, Kivo::Net::HTTPResponse::HTTP_PRECONDITION_FAILED);
    timeout = grantedTimeout(timeout, _listener.getMaxEventSubscriptionTimeout());

    const std::string sourceHost = request.clientAddress().host().toString();
    // Events are only ever sent over plain http, and only to the host that
    // subscribed: otherwise one host could aim the device's notifications
    // at the device itself or at a third host. The text is compared, so no
    // name from the peer is ever resolved. Every URL of the header is
    // held to this, as each may be tried.
    for (const std::string& callbackURL : callbackURLList)
    {
        try
        {
            if (callbackURI(callbackURL).getHost() != sourceHost)
            {
                _logger.debug("Subscription from " + request.clientAddress().toString() +
                              " refused: its callback names another host");
                return sendResponse(response, Kivo::Net::HTTPResponse::HTTP_PRECONDITION_FAILED);
            }
        }
        catch (const Kivo::InvalidArgumentException&)
        {
            return sendResponse(response, Kivo::Net::HTTPResponse::HTTP_PRECONDITION_FAILED);
        }
    }
    const bool isNew = sid.empty();
    if (isNew)
        sid = createSID();

    const std::string path = request.getURI();
    Kivo::AutoPtr<Kivo::Drovik::EventDispatcher> pDispatcher =
        Kivo::Drovik::ORB::instance().findEventDispatcher("http://" + _listener.endPoint() + path,
                                                          Transport::PROTOCOL);
    // The dispatcher keeps a subscriber of a GENA transport for good; its
    // transport ends it on the monotonic clock (Transport::expireAfter), so
    // a step of the wall clock neither ends it early nor keeps it. Other
    // transports get an expiry the dispatcher keeps, on the monotonic clock
    // too.
    Kivo::Timestamp expireTime(0);
    if (timeout != 0)
    {
        expireTime = Kivo::Timestamp();
        expireTime += static_cast<Kivo::Timestamp::TimeDiff>(timeout) * Kivo::Timestamp::resolution();
    }
    const auto grant = [&]
    {
        response.set(Transport::HDR_SID, sid);
        response.set(Listener::HDR_TIMEOUT,
                     timeout == 0 ? Listener::TIMEOUT_INFINITE
                                  : Listener::TIMEOUT_SECOND + Kivo::NumberFormatter::format(timeout));
        sendResponse(response, Kivo::Net::HTTPResponse::HTTP_OK);
    };
    if (!isNew)
    {
        // A renewal of a subscription this device does not hold (never
        // made, expired or cancelled) creates nothing.
        bool extended = false;
        const auto renewed = [&](const Kivo::Drovik::Transport& transport)
        {
            if (transport.getAttribute(Transport::HDR_SID, Listener::EMPTY) != sid)
                return false;
            if (const auto* pEventTransport = dynamic_cast<const Transport*>(&transport))
            {
                pEventTransport->expireAfter(timeout);
                extended = true;
            }
            return true;
        };
        if (pDispatcher->liveSubscribers(renewed) == 0 ||
            !pDispatcher->renew(sid, extended ? Kivo::Timestamp(0) : expireTime))
            return sendResponse(response, Kivo::Net::HTTPResponse::HTTP_PRECONDITION_FAILED);
        return grant();
    }

    std::optional<NotificationHold> hold;
    {
        // Past its host's share nothing is made for the subscriber, so that
        // one host flooding the device with subscriptions cannot take every
        // place.
        std::lock_guard<std::mutex> admitting(admission());
        const std::size_t hostShare = _listener.getMaxEventSubscriptionsPerHost();
        const auto fromSourceHost = [&](const Kivo::Drovik::Transport& transport)
        { return transport.getAttribute(SOURCE_HOST, Listener::EMPTY) == sourceHost; };
        if (hostShare > 0 && pDispatcher->liveSubscribers(fromSourceHost) >= hostShare)
        {
            _logger.debug("Subscription from " + request.clientAddress().toString() + " to " + path +
                          " refused: too many subscribers from that host");
            return sendResponse(response, Kivo::Net::HTTPResponse::HTTP_SERVICE_UNAVAILABLE);
        }
        // Nor past the cap, so a flood of subscriptions cannot grow the
        // device without bound; but a subscriber whose last notification
        // could not be delivered gives up its place to the new one, as a
        // device may cancel a subscription it cannot deliver to.
        const auto failing = [](const Kivo::Drovik::Transport& transport)
        {
            const auto* pEventTransport = dynamic_cast<const Transport*>(&transport);
            return pEventTransport && pEventTransport->deliveryFailing();
        };
        if (pDispatcher->liveSubscribers() >= _listener.getMaxEventSubscriptions() &&
            !pDispatcher->dropSubscriber(failing))
        {
            _logger.debug("Subscription from " + request.clientAddress().toString() + " to " + path +
                          " refused: too many subscribers");
            return sendResponse(response, Kivo::Net::HTTPResponse::HTTP_SERVICE_UNAVAILABLE);
        }

        // The subscriber is registered before it is answered, so the SID it
        // gets is one the device holds. Its transport holds back what is
        // queued (the initial event first, then any event fired meanwhile)
        // until the answer has gone out.
        Kivo::AutoPtr<Kivo::Drovik::Transport> pTransport =
            Kivo::Drovik::TransportFactoryManager::instance().createTransport(Transport::PROTOCOL,
                                                                              callbackURLList.front());
        pTransport->setAttribute(Transport::HDR_SID, sid);
        pTransport->setAttribute(SOURCE_HOST, sourceHost);
        Transport* pEventTransport = dynamic_cast<Transport*>(pTransport.get());
        // The URLs after the first are tried in order when one does not
        // take a notification (UPnP Device Architecture 1.1, 4.1.2).
        if (pEventTransport && callbackURLList.size() > 1)
            pEventTransport->connect(callbackURLList);
        hold.emplace(pEventTransport);
        if (pEventTransport)
        {
            pEventTransport->expireAfter(timeout);
            expireTime = Kivo::Timestamp(0);
        }
        if (StateProvider* pProvider = _listener.findStateProvider("http://" + _listener.endPoint() + path))
        {
            if (pEventTransport)
                pEventTransport->sendInitialEvent(pProvider->provideState());
            else
                _logger.warning("No initial event for " + sid +
                                ": the event transport is not a GENA transport");
        }
        pDispatcher->subscribe(sid, pTransport, expireTime);
    }
    grant();
}

void RequestHandler::handleUnsubscribe(Kivo::Net::HTTPServerRequest& request,
                                       Kivo::Net::HTTPServerResponse& response)
{
    const std::string sid = request.get(Transport::HDR_SID, Listener::EMPTY);
    if (sid.empty())
        return sendResponse(response, Kivo::Net::HTTPResponse::HTTP_BAD_REQUEST);
    Kivo::AutoPtr<Kivo::Drovik::EventDispatcher> pDispatcher =
        Kivo::Drovik::ORB::instance().findEventDispatcher("http://" + _listener.endPoint() + request.getURI(),
                                                          Transport::PROTOCOL);
    try
    {
        pDispatcher->unsubscribe(sid);
    }
    catch (const Kivo::Exception& exc)
    {
        _logger.log(exc);
        return sendResponse(response, Kivo::Net::HTTPResponse::HTTP_PRECONDITION_FAILED);
    }
    sendResponse(response, Kivo::Net::HTTPResponse::HTTP_OK);
}

void RequestHandler::handleNotify(Kivo::Net::HTTPServerRequest& request,
                                  Kivo::Net::HTTPServerResponse& response)
{
    if (!request.has(Transport::HDR_SID))
        return sendResponse(response, Kivo::Net::HTTPResponse::HTTP_PRECONDITION_FAILED);
    // The initial event may overtake the answer to our SUBSCRIBE.
    Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> pSubscriber =
        _listener.awaitSubscriber(request.get(Transport::HDR_SID), PENDING_SUBSCRIPTION_WAIT);
    if (!pSubscriber)
        return sendResponse(response, Kivo::Net::HTTPResponse::HTTP_PRECONDITION_FAILED);
    ServerTransport transport(request, response);
    try
    {
        while (transport.beginRequest().hasMoreProperties())
        {
            pSubscriber->invoke(transport, Kivo::AutoPtr<Kivo::Drovik::RemoteObject>());
            transport.beginRequest().popProperty();
        }
    }
    catch (const Kivo::Exception& exc)
    {
        _logger.log(exc);
        return sendResponse(response, Kivo::Net::HTTPResponse::HTTP_INTERNAL_SERVER_ERROR);
    }
    sendResponse(response, Kivo::Net::HTTPResponse::HTTP_OK);
}

void RequestHandler::sendResponse(Kivo::Net::HTTPServerResponse& response,
                                  Kivo::Net::HTTPResponse::HTTPStatus status)
{
    response.setStatusAndReason(status);
    // Out on the wire now, not when the server's loop gets to it: a new
    // subscriber's initial event is released as this returns, and must not
    // reach the subscriber before its answer does.
    response.send().flush();
}

} // namespace GENA
} // namespace UPnP
} // namespace Kivo
