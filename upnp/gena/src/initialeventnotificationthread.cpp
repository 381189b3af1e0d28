/*
 * Runs once per new subscription as a self-owning heap object: run pauses, hands over to
 * notifyAndRegister, and then destroys the object. notifyAndRegister reads the state from the
 * provider found through the listener, posts it to the callback URL as one event message, and
 * finally subscribes that URL with the dispatcher under its SID. The order carries the meaning:
 * any exception before the subscribe call ends the work with nothing registered. The listener is
 * held by plain reference, so it must outlive this object.
 */
#include "initialeventnotificationthread.h"

#include "notifyrequest.h"

#include "kivo/drovik/attributedobject.h"
#include "kivo/exception.h"
#include "kivo/format.h"
#include "kivo/net/httpclientsession.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/nullstream.h"
#include "kivo/streamcopier.h"
#include "kivo/thread.h"
#include "kivo/upnp/gena/listener.h"
#include "kivo/upnp/gena/serializer.h"
#include "kivo/upnp/gena/stateprovider.h"
#include "kivo/upnp/gena/transport.h"

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

InitialEventNotificationThread::InitialEventNotificationThread(
    Listener& listener, Kivo::AutoPtr<Kivo::Drovik::EventDispatcher> pDispatcher,
    const std::string& callbackURL, const std::string& sid, const std::string& path,
    const Kivo::Timestamp& expireTime)
    : _listener(listener), _pDispatcher(pDispatcher), _callbackURL(callbackURL), _sid(sid), _path(path),
      _expireTime(expireTime), _logger(Kivo::Logger::get("UPnP.GENA.InitialEventNotificationTask"))
{
}

InitialEventNotificationThread::~InitialEventNotificationThread() = default;

void InitialEventNotificationThread::run()
{
    try
    {
        // 100 ms give the subscriber time to read the SID from its SUBSCRIBE answer, which travels
        // on another connection. This is only a head start, not a handshake.
        Kivo::Thread::sleep(100);
        notifyAndRegister();
    }
    catch (const Kivo::Exception& exc)
    {
        _logger.log(exc);
    }
    catch (...)
    {
    }
    // The object must come from new and have no other owner. No member may be touched after this,
    // and both catch blocks lead here, so a failure frees it too.
    delete this;
}

void InitialEventNotificationThread::notifyAndRegister()
{
    // The listener reduces this URL to its path again, so only _path decides which provider is
    // found.
    StateProvider* pProvider = _listener.findStateProvider("http://" + _listener.endPoint() + _path);
    if (pProvider)
    {
        const std::vector<std::pair<std::string, std::string>> state = pProvider->provideState();
        // With no provider, or one without variables, no message goes out, but the subscriber is
        // still registered below.
        if (!state.empty())
        {
            const Kivo::URI callback = callbackURI(_callbackURL);
            Kivo::Net::HTTPClientSession session(callback.getHost(), callback.getPort());
            Kivo::Net::HTTPRequest request;
            prepareNotifyRequest(request, callback, _sid, 0);
            std::ostream& body = session.sendRequest(request);
            Serializer serializer;
            serializer.setup(body);
            serializer.serializeMessageBegin("", Kivo::Drovik::SerializerBase::MESSAGE_EVENT);
            for (const auto& variable : state)
                serializer.serialize(variable.first, variable.second);
            serializer.serializeMessageEnd("", Kivo::Drovik::SerializerBase::MESSAGE_EVENT);
            serializer.reset();
            Kivo::Net::HTTPResponse response;
            std::istream& answer = session.receiveResponse(response);
            Kivo::NullOutputStream discard;
            // Reads the answer to its end and throws the content away; only the status matters.
            Kivo::StreamCopier::copyStream(answer, discard);
            // Only 200 counts as success: a 204, for example, also throws and so skips the
            // registration.
            if (response.getStatus() != Kivo::Net::HTTPResponse::HTTP_OK)
            {
                _logger.error(
                    Kivo::format("HTTP error while sending initial event message to %s; HTTP status: %d %s",
                                 _callbackURL, static_cast<int>(response.getStatus()), response.getReason()));
                throw Kivo::IOException("initial event message failed");
            }
        }
    }
    _pDispatcher->subscribe(_sid, _callbackURL, _expireTime);
    _pDispatcher->attributes(_sid).setAttribute(Transport::HDR_SID, _sid);
}

} // namespace GENA
} // namespace UPnP
} // namespace Kivo
