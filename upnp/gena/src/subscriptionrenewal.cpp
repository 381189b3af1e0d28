/*
 * Renews one event subscription at its publisher and reports the outcome through the listener's
 * events. run is the entry point and wraps renew, which sends a SUBSCRIBE carrying the SID and
 * decides by the status of the answer. A 200 counts as renewed, a 412 leads to a fresh
 * subscription, and another status or a Kivo exception in the exchange is reported as a failed
 * renewal.
 */
#include "subscriptionrenewal.h"

#include "subscriptionexchange.h"

#include "kivo/format.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/numberformatter.h"
#include "kivo/upnp/gena/listener.h"
#include "kivo/upnp/gena/transport.h"
#include "kivo/uri.h"

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

SubscriptionRenewal::SubscriptionRenewal(Listener& listener,
                                         Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> pSubscriber,
                                         const std::string& sid, int timeout)
    : _listener(listener), _pSubscriber(pSubscriber), _sid(sid), _timeout(timeout),
      _logger(Kivo::Logger::get("UPnP.GENA.SubscriptionRenewal"))
{
}

SubscriptionRenewal::~SubscriptionRenewal() = default;

void SubscriptionRenewal::run()
{
    try
    {
        renew();
    }
    catch (const std::exception& exc)
    {
        // Reached by what renew does not handle itself: its inner catch takes Kivo exceptions
        // only, and the URI is parsed before that try begins.
        _logger.error(Kivo::format("Error while renewing event subscription (URI=%s, SID=%s): %s",
                                   _pSubscriber->uri(), _sid, std::string(exc.what())));
        _listener.subscriptionRenewalFailed.notify(&_listener, _pSubscriber->uri());
    }
}

void SubscriptionRenewal::renew()
{
    const Kivo::URI uri(_pSubscriber->uri());
    const std::string pathEtc = uri.getPathEtc();
    Kivo::Net::HTTPRequest request(Listener::SUBSCRIBE, pathEtc, Kivo::Net::HTTPMessage::HTTP_1_1);
    request.set(Transport::HDR_SID, _sid);
    request.set(Listener::HDR_TIMEOUT, Listener::TIMEOUT_SECOND + Kivo::NumberFormatter::format(_timeout));
    // Declared outside the try so that the catch at the end can still name the subscription in its
    // event.
    std::string subscriberURI = _pSubscriber->uri();
    try
    {
        const Kivo::Net::HTTPResponse response = exchangeSubscriptionRequest(subscriberURI, request);
        const int status = response.getStatus();
        if (status == Kivo::Net::HTTPResponse::HTTP_OK)
        {
            _listener.subscriptionRenewed.notify(&_listener, subscriberURI);
        }
        else if (status == Kivo::Net::HTTPResponse::HTTP_PRECONDITION_FAILED)
        {
            // A 412 is what handleSubscribe answers to a renewal whose SID the device does not
            // hold, so repeating the request with this SID would not help. The other errors do not
            // lead to a new subscription.
            _logger.warning(Kivo::format("Renewal failed; attempting to re-subscribe (URI=%s, SID=%s): %d %s",
                                         pathEtc, _sid, status, response.getReason()));
            try
            {
                // Removed first, then subscribed again below; a failure here must not prevent the
                // second step.
                _listener.unsubscribeFromEvents(_pSubscriber);
            }
            catch (...)
            {
                // The publisher has dropped the subscription already; the new subscription below decides.
            }
            // Gathers both failure paths below into one report. When the new subscription succeeds
            // the flag stays false, and no event is raised here.
            bool lost = false;
            try
            {
                _listener.subscribeToEvents(_pSubscriber);
            }
            catch (const Kivo::Exception& exc)
            {
                _logger.log(exc);
                lost = true;
            }
            catch (...)
            {
                lost = true;
            }
            if (lost)
            {
                // The SID logged is the old one, with the status and reason of the refused
                // renewal; the cause of the failed re-subscription is logged above if it was a
                // Kivo exception.
                _logger.error(Kivo::format("Event subscription lost (URI=%s, SID=%s): %d %s", pathEtc, _sid,
                                           status, response.getReason()));
                _listener.subscriptionLost.notify(&_listener, subscriberURI);
            }
        }
        else
        {
            _logger.error(Kivo::format("HTTP Error while renewing event subscription (URI=%s, SID=%s): %d %s",
                                       pathEtc, _sid, status, response.getReason()));
            _listener.subscriptionRenewalFailed.notify(&_listener, subscriberURI);
        }
    }
    catch (const Kivo::Exception& exc)
    {
        // A time-out or a refused connection ends here, with no attempt to subscribe again.
        _logger.error(Kivo::format("Error while renewing event subscription (URI=%s, SID=%s): %s", pathEtc,
                                   _sid, exc.displayText()));
        _listener.subscriptionRenewalFailed.notify(&_listener, subscriberURI);
    }
}

} // namespace GENA
} // namespace UPnP
} // namespace Kivo
