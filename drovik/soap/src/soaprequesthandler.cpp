/*
 * Serves one SOAP call over HTTP. Requests with another method or an unsupported content encoding
 * are answered at once with a bare status. For the rest it builds a server transport over the same
 * request and response and hands it to the ORB, which looks up the service by the request URI. An
 * unknown service is answered with a SOAP fault through that transport, a message over the size
 * limit with an HTTP error.
 */
#include "kivo/drovik/soap/soaprequesthandler.h"
#include "kivo/drovik/peertext.h"

#include "soaphttp.h"

#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/orb.h"
#include "kivo/drovik/serializer.h"
#include "kivo/drovik/soap/chunkedservertransport.h"
#include "kivo/drovik/soap/listener.h"
#include "kivo/drovik/soap/nonchunkedservertransport.h"
#include "kivo/logger.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/net/requestbodyrefusal.h"
#include "kivo/net/socketaddress.h"

#include <memory>

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

const std::string SOAPRequestHandler::SOAPACTION = "SOAPAction";
const std::string SOAPRequestHandler::EMPTY;

SOAPRequestHandler::SOAPRequestHandler(Listener& listener)
    : _listener(listener), _logger(Kivo::Logger::get("Drovik.SOAP.SOAPRequestHandler"))
{
}

SOAPRequestHandler::~SOAPRequestHandler() = default;

void SOAPRequestHandler::handleRequest(Kivo::Net::HTTPServerRequest& request,
                                       Kivo::Net::HTTPServerResponse& response)
{
    if (_logger.debug())
    {
        // Method, URI, version and SOAPAction are the client's text, so they go through
        // peerTextForLog before reaching the log.
        _logger.debug(
            peerTextForLog(request.getMethod() + " " + request.getURI() + " " + request.getVersion()) +
            " from " + request.clientAddress().toString());
        if (request.has(SOAPACTION))
            _logger.debug("SOAP Action: " + peerTextForLog(request.get(SOAPACTION)));
    }
    // Tested before the POST check, which would otherwise answer HEAD with 405.
    if (request.getMethod() == Kivo::Net::HTTPRequest::HTTP_HEAD)
    {
        response.send();
        return;
    }
    if (request.getMethod() != Kivo::Net::HTTPRequest::HTTP_POST)
    {
        response.setStatusAndReason(Kivo::Net::HTTPResponse::HTTP_METHOD_NOT_ALLOWED);
        response.setContentLength(0);
        response.send();
        return;
    }
    // A missing header reads as EMPTY and passes as an uncompressed body; a value other than
    // exactly GZIP gets 415 before a transport exists.
    const std::string& encoding = request.get(SOAPHTTP::CONTENT_ENCODING, EMPTY);
    if (!encoding.empty() && encoding != SOAPHTTP::GZIP)
    {
        response.setStatusAndReason(Kivo::Net::HTTPResponse::HTTP_UNSUPPORTED_MEDIA_TYPE);
        response.setContentLength(0);
        response.send();
        return;
    }
    // HTTP/1.0 has no chunked coding, so with chunking enabled an HTTP/1.1 request gets the
    // chunked transport and a 1.0 request the other one. The listener's compression settings go to
    // the chunked transport only.
    const bool chunked = _listener.isChunkedTransferEncodingEnabled() &&
                         request.getVersion() != Kivo::Net::HTTPMessage::HTTP_1_0;
    std::unique_ptr<ServerTransport> pTransport;
    if (chunked)
        pTransport.reset(new ChunkedServerTransport(request, response, _listener.isCompressionEnabled(),
                                                    _listener.isMTOMEnabled(),
                                                    _listener.getCompressionMinimumLength()));
    else
        pTransport.reset(new NonChunkedServerTransport(request, response, _listener.isMTOMEnabled()));

    try
    {
        if (!ORB::instance().invoke(_listener, request.getURI(), *pTransport))
        {
            DrovikException exc("Unknown service");
            Kivo::Drovik::Serializer& serializer = pTransport->sendReply(SerializerBase::MESSAGE_FAULT);
            // The order matters: sendReply() yields the serializer for the fault, and endRequest()
            // completes the reply once the fault is written.
            serializer.serializeFaultMessage(EMPTY, exc);
            pTransport->endRequest();
        }
    }
    catch (const MessageTooLargeException&)
    {
        // Over the size limit, as announced or as read so far: the rest of
        // the body is not read.
        if (response.sent())
            throw;
        // Reached only while no response has gone out; after that the status can no longer change,
        // so the exception is passed on instead.
        Kivo::Net::refuseRequestBody(response, Kivo::Net::HTTPResponse::HTTP_REQUEST_ENTITY_TOO_LARGE);
    }
}

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo
