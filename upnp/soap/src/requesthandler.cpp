/*
 * Takes one HTTP control request from its first checks to the reply. handleRequest() stops early
 * when openRequest() returns true or the method is neither POST nor M-POST; otherwise it picks a
 * transport and passes it to the ORB with the listener and the URI. Two outcomes are answered here
 * afterwards: an invoke() that returns false becomes a SOAP fault with code 401, and an envelope
 * over the size limit is refused at HTTP level.
 */
#include "kivo/upnp/soap/requesthandler.h"

#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/orb.h"
#include "kivo/drovik/serializer.h"
#include "kivo/logger.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/net/requestbodyrefusal.h"
#include "kivo/upnp/requestopening.h"
#include "kivo/upnp/soap/chunkedservertransport.h"
#include "kivo/upnp/soap/listener.h"
#include "kivo/upnp/soap/nonchunkedservertransport.h"
#include "kivo/upnp/soap/transport.h"
#include "kivo/upnp/upnpexception.h"

#include <memory>

namespace Kivo
{
namespace UPnP
{
namespace SOAP
{

const std::string RequestHandler::M_POST = "M-POST";
const std::string RequestHandler::SOAPACTION = "SOAPACTION";
const std::string RequestHandler::EXT = "EXT";
const std::string RequestHandler::MAN = "MAN";
const std::string RequestHandler::EMPTY;

RequestHandler::RequestHandler(Listener& listener)
    : _listener(listener), _logger(Kivo::Logger::get("UPnP.SOAP.RequestHandler"))
{
}

RequestHandler::~RequestHandler() = default;

void RequestHandler::handleRequest(Kivo::Net::HTTPServerRequest& request,
                                   Kivo::Net::HTTPServerResponse& response)
{
    if (Kivo::UPnP::openRequest(_logger, request, response, {{SOAPACTION, "SOAP Action"}}))
        return;
    const std::string& method = request.getMethod();
    if (method != Kivo::Net::HTTPRequest::HTTP_POST && method != M_POST)
    {
        response.setStatusAndReason(Kivo::Net::HTTPResponse::HTTP_METHOD_NOT_ALLOWED);
        response.setContentLength(0);
        response.send();
        return;
    }

    const std::string requestURI = request.getURI();
    response.setContentType(Transport::CONTENT_TYPE);
    response.set(EXT, EMPTY);

    std::unique_ptr<Kivo::Drovik::ServerTransport> pTransport;
    // The version is tested as well as the header: HTTP/1.0 has no chunked encoding, so such a
    // request gets the transport that sends a Content-Length, whatever its headers say.
    if (request.getVersion() != Kivo::Net::HTTPMessage::HTTP_1_0 && request.getChunkedTransferEncoding())
        pTransport.reset(new ChunkedServerTransport(request, response));
    else
        pTransport.reset(new NonChunkedServerTransport(request, response));

    try
    {
        if (!Kivo::Drovik::ORB::instance().invoke(_listener, requestURI, *pTransport))
        {
            UPnPException exc(401);
            pTransport->sendReply(Kivo::Drovik::SerializerBase::MESSAGE_FAULT)
                .serializeFaultMessage(EMPTY, exc);
            pTransport->endRequest();
        }
    }
    catch (const Kivo::Drovik::MessageTooLargeException&)
    {
        // Over the size limit, as announced or as read so far: the rest of
        // the body is not read.
        if (response.sent())
            throw;
        // Reached only while no header has gone out; after that the status can no longer be
        // changed, and the exception goes on to the caller.
        Kivo::Net::refuseRequestBody(response, Kivo::Net::HTTPResponse::HTTP_REQUEST_ENTITY_TOO_LARGE);
    }
}

} // namespace SOAP
} // namespace UPnP
} // namespace Kivo
