#include "kivo/upnp/gena/requesthandler.h"

#include "initialeventnotificationthread.h"
#include "notifyrequest.h"
#include "servertransport.h"
#include "timeoutheader.h"

#include "kivo/drovik/eventdispatcher.h"
#include "kivo/drovik/orb.h"
#include "kivo/exception.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/net/socketaddress.h"
#include "kivo/numberformatter.h"
#include "kivo/threadpool.h"
#include "kivo/upnp/gena/listener.h"
#include "kivo/upnp/gena/transport.h"
#include "kivo/uuid.h"
#include "kivo/uuidgenerator.h"

#include <memory>

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

namespace
{

const std::string SID_PREFIX = "uuid:";

// A subscription id a peer cannot guess: a random UUID.
std::string createSID()
{
    Kivo::UUIDGenerator generator;
    return SID_PREFIX + generator.createRandom().toString();
}

} // namespace

RequestHandler::RequestHandler(Listener& listener)
    : _listener(listener), _logger(Kivo::Logger::get("UPnP.GENA.RequestHandler"))
{
}

RequestHandler::~RequestHandler() = default;

void RequestHandler::handleRequest(Kivo::Net::HTTPServerRequest& request,
                                   Kivo::Net::HTTPServerResponse& response)
{
    if (_logger.debug())
    {
        _logger.debug(request.getMethod() + " " + request.getURI() + " " + request.getVersion() + " from " +
                      request.clientAddress().toString());
        if (request.has(Listener::HDR_CALLBACK))
            _logger.debug("Callback: " + request.get(Listener::HDR_CALLBACK));
        if (request.has(Transport::HDR_SID))
            _logger.debug("SID: " + request.get(Transport::HDR_SID));
    }
    const std::string& method = request.getMethod();
    if (method == Kivo::Net::HTTPRequest::HTTP_HEAD)
        response.send();
    else if (method == Transport::NOTIFY)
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
    const std::size_t open = callback.find('<');
    const std::size_t close = callback.find('>');
    if (!callback.empty() && (open == std::string::npos || close == std::string::npos || close < open))
        return sendResponse(response, Kivo::Net::HTTPResponse::HTTP_PRECONDITION_FAILED);
    if (sid.empty() && nt != Transport::UPNP_EVENT)
        return sendResponse(response, Kivo::Net::HTTPResponse::HTTP_PRECONDITION_FAILED);
    int timeout = _listener.getEventSubscriptionTimeout();
    if (!timeoutHeader.empty() && !parseTimeoutHeader(timeoutHeader, timeout))
        return sendResponse(response, Kivo::Net::HTTPResponse::HTTP_PRECONDITION_FAILED);
    if (!sid.empty() && sid.compare(0, SID_PREFIX.size(), SID_PREFIX) != 0)
        return sendResponse(response, Kivo::Net::HTTPResponse::HTTP_PRECONDITION_FAILED);

    std::string callbackURL;
    if (!callback.empty())
    {
        callbackURL = callback.substr(open + 1, close - open - 1);
        // Events are only ever sent over plain http.
        try
        {
            callbackURI(callbackURL);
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
    Kivo::Timestamp expireTime(0);
    if (timeout != 0)
    {
        expireTime = Kivo::Timestamp();
        expireTime += static_cast<Kivo::Timestamp::TimeDiff>(timeout) * Kivo::Timestamp::resolution();
    }
    response.set(Transport::HDR_SID, sid);
    response.set(Listener::HDR_TIMEOUT,
                 timeout == 0 ? Listener::TIMEOUT_INFINITE
                              : Listener::TIMEOUT_SECOND + Kivo::NumberFormatter::format(timeout));
    sendResponse(response, Kivo::Net::HTTPResponse::HTTP_OK);

    if (!isNew)
    {
        pDispatcher->subscribe(sid, Listener::EMPTY, expireTime);
        return;
    }
    std::unique_ptr<InitialEventNotificationThread> pThread(
        new InitialEventNotificationThread(_listener, pDispatcher, callbackURL, sid, path, expireTime));
    Kivo::ThreadPool::defaultPool().start(*pThread);
    pThread.release();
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
    Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> pSubscriber =
        _listener.findSubscriber(request.get(Transport::HDR_SID));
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
    response.send();
}

} // namespace GENA
} // namespace UPnP
} // namespace Kivo
