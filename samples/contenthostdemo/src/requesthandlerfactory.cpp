/*
 * Picks a new handler for an HTTP request from its method and URI, and lets that handler write the
 * response. The root device description advertises the same paths that the factory matches, so a
 * path changed in one place must change in the other. Both service descriptions go through one
 * helper that can answer 304, while the root description is built anew from the settings for each
 * request. Control, eventing and media requests go to library or media handlers, which are given
 * the listeners or the media path the factory holds.
 */
#include "requesthandlerfactory.h"

#include "mediarequesthandler.h"

#include "kivo/datetime.h"
#include "kivo/datetimeformat.h"
#include "kivo/datetimeformatter.h"
#include "kivo/datetimeparser.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/net/socketaddress.h"
#include "kivo/samples/escape.h"
#include "kivo/samples/servicedescriptions.h"
#include "kivo/upnp/gena/requesthandler.h"
#include "kivo/upnp/soap/requesthandler.h"
#include "kivo/util/application.h"

#include <algorithm>
#include <ostream>

namespace
{

// A text shorter than the prefix gives false, because compare() clamps the length: "/media" does
// not start with "/media/".
bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The value of Accept-Language is not examined: its presence alone adds the field, and the
// language named is "en" whatever the client asked for. Call it before send(), which writes the
// header out.
void applyContentLanguage(const Kivo::Net::HTTPServerRequest& request,
                          Kivo::Net::HTTPServerResponse& response)
{
    if (request.has("Accept-Language"))
        response.set("Content-Language", "en");
}

// The fixed modification time of both service descriptions.
const Kivo::DateTime DESCRIPTION_TIME(2013, 1, 4, 8, 27, 15);

// Sets the validation fields; answers 304 and returns false when the
// client's copy is current.
bool checkModified(Kivo::Net::HTTPServerRequest& request, std::size_t length)
{
    Kivo::Net::HTTPServerResponse& response = request.response();
    response.setChunkedTransferEncoding(false);
    response.set("Last-Modified",
                 Kivo::DateTimeFormatter::format(DESCRIPTION_TIME, Kivo::DateTimeFormat::HTTP_FORMAT));
    if (request.has("If-Modified-Since"))
    {
        int tzd = 0;
        // HTTP dates are in GMT, so the parsed time is compared as it stands and the zone offset
        // is not applied.
        const Kivo::DateTime since = Kivo::DateTimeParser::parse(request.get("If-Modified-Since"), tzd);
        // An equal time counts as current, so a client that sends back the Last-Modified value it
        // was given gets the 304.
        if (DESCRIPTION_TIME <= since)
        {
            response.setContentLength(0);
            response.setStatusAndReason(Kivo::Net::HTTPResponse::HTTP_NOT_MODIFIED);
            response.send();
            return false;
        }
    }
    response.setContentLength(static_cast<std::streamsize>(length));
    return true;
}

// The order matters: checkModified() turns the chunked transfer set here off again and gives the
// length instead. When it returns false it has already sent the response, so nothing more may be
// written.
void serveDescription(Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response,
                      const std::string& document)
{
    response.setChunkedTransferEncoding(true);
    response.setContentType("text/xml");
    applyContentLanguage(request, response);
    if (checkModified(request, document.size()))
        response.send() << document;
}

// The object name forms the document path and both are used for the control and event paths:
// "ContentDirectory" with "ContentDirectory1" gives "/upnp/ContentDirectory1.xml" and
// "/upnp-control/ContentDirectory1/ContentDirectory.1". The factory compares the first as a whole
// and the other two by their leading part only.
std::string serviceBlock(const std::string& service, const std::string& object)
{
    const std::string i = "        ";
    return "      <service>\n" + i + "<serviceType>urn:schemas-upnp-org:service:" + service +
           ":1</serviceType>\n" + i + "<serviceId>urn:upnp-org:serviceId:" + service + ".1</serviceId>\n" +
           i + "<SCPDURL>/upnp/" + object + ".xml</SCPDURL>\n" + i + "<controlURL>/upnp-control/" + object +
           "/" + service + ".1</controlURL>\n" + i + "<eventSubURL>/upnp-eventing/" + object + "/" + service +
           ".1</eventSubURL>\n      </service>\n";
}

} // namespace

const std::string& connectionManagerDescription()
{
    return Kivo::Samples::serviceDescription("ConnectionManager1.xml");
}

const std::string& contentDirectoryDescription()
{
    return Kivo::Samples::serviceDescription("ContentDirectory1.xml");
}

void RootDeviceDescription::handleRequest(Kivo::Net::HTTPServerRequest& request,
                                          Kivo::Net::HTTPServerResponse& response)
{
    const Kivo::Util::AbstractConfiguration& config = Kivo::Util::Application::instance().config();
    // Settings are text: a name such as "A <B> & C" must not break the document.
    auto value = [&config](const std::string& key)
    { return Kivo::Samples::escapeMarkup(config.getString("upnp.device." + key)); };
    // URLBase is the address this request arrived at, so the relative URLs in the document resolve
    // to an interface the client can evidently reach.
    const std::string text =
        "<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\">\n  <specVersion>\n"
        "    <major>1</major>\n    <minor>0</minor>\n  </specVersion>\n  <URLBase>http://" +
        Kivo::Samples::escapeMarkup(request.serverAddress().toString()) +
        "</URLBase>\n  <device>\n"
        "    <dlna:X_DLNADOC xmlns:dlna=\"urn:schemas-dlna-org:device-1-0\">DMS-1.50</dlna:X_DLNADOC>\n"
        "    <deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>\n    <friendlyName>" +
        value("friendlyName") + "</friendlyName>\n    <manufacturer>" + value("manufacturer") +
        "</manufacturer>\n    <manufacturerURL>" + value("manufacturerURL") +
        "</manufacturerURL>\n    <modelDescription>" + value("modelDescription") +
        "</modelDescription>\n    <modelName>" + value("modelName") +
        "</modelName>\n    <UDN>uuid:" + value("uuid") + "</UDN>\n    <serviceList>\n" +
        serviceBlock("ContentDirectory", "ContentDirectory1") +
        serviceBlock("ConnectionManager", "ConnectionManager1") +
        "    </serviceList>\n    <presentationURL>/index.html</presentationURL>\n  </device>\n</root>\n";
    response.setContentType("text/xml");
    applyContentLanguage(request, response);
    // The length is taken from the finished text, after escaping, and must equal the number of
    // bytes the loop below writes.
    response.setContentLength(static_cast<std::streamsize>(text.size()));
    std::ostream& body = response.send();
    // Writes at most 8192 bytes at a time, the last piece being what remains: a text of 10000
    // bytes goes out as 8192 and then 1808.
    for (std::size_t pos = 0; pos < text.size(); pos += 8192)
        body.write(text.data() + pos,
                   static_cast<std::streamsize>(std::min<std::size_t>(8192, text.size() - pos)));
}

void ConnectionManager1::handleRequest(Kivo::Net::HTTPServerRequest& request,
                                       Kivo::Net::HTTPServerResponse& response)
{
    serveDescription(request, response, connectionManagerDescription());
}

void ContentDirectory1::handleRequest(Kivo::Net::HTTPServerRequest& request,
                                      Kivo::Net::HTTPServerResponse& response)
{
    serveDescription(request, response, contentDirectoryDescription());
}

void IndexPage::handleRequest(Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response)
{
    response.setChunkedTransferEncoding(true);
    response.setContentType("text/html");
    applyContentLanguage(request, response);
    response.send() << "\n<html>\n<head>\n<title>Pellmark UPnP MediaServer Demo</title>\n</head>\n<body>\n"
                       "<h1>Pellmark UPnP MediaServer Demo</h1>\n"
                       "<p>A simple implementation of the UPnP MediaServer device.</p>\n<hr>\n"
                       "<i>A sample program of the Kivo libraries.</i>\n</body>\n</html>\n";
}

void NotFoundPage::handleRequest(Kivo::Net::HTTPServerRequest&, Kivo::Net::HTTPServerResponse& response)
{
    response.setStatusAndReason(Kivo::Net::HTTPResponse::HTTP_NOT_FOUND);
    response.setChunkedTransferEncoding(true);
    response.setContentType("text/html");
    response.send() << "<html><head><title>Not Found</title></head><body><h1>Not Found</h1></body>";
}

RequestHandlerFactory::RequestHandlerFactory(const std::string& mediaPath,
                                             Kivo::UPnP::SOAP::Listener* pSOAPListener,
                                             Kivo::UPnP::GENA::Listener* pGENAListener)
    : _mediaPath(mediaPath), _pSOAPListener(pSOAPListener), _pGENAListener(pGENAListener),
      _logger(Kivo::Logger::get("RequestHandlerFactory"))
{
}

// The handler is allocated for this request and the factory keeps no pointer to it. A null result
// means that the method, or the path of a subscription, is not one handled here. Listener pointers
// are dereferenced without a check, so they must be set before such requests arrive.
Kivo::Net::HTTPRequestHandler*
RequestHandlerFactory::createRequestHandler(const Kivo::Net::HTTPServerRequest& request)
{
    const std::string& method = request.getMethod();
    const std::string& uri = request.getURI();
    if (_logger.information())
        _logger.information(method + " " + uri + " (" + request.clientAddress().toString() + ")");
    if (method == "GET" || method == "HEAD" || method == "POST")
    {
        // The comparison takes the whole URI, query included: "/upnp/rootdevice.xml?x=1" does not
        // match and ends at the NotFoundPage.
        if (uri == "/upnp/rootdevice.xml")
            return new RootDeviceDescription;
        if (uri == "/upnp/ContentDirectory1.xml")
            return new ContentDirectory1;
        if (uri == "/upnp/ConnectionManager1.xml")
            return new ConnectionManager1;
        if (startsWith(uri, "/upnp-control/"))
            return new Kivo::UPnP::SOAP::RequestHandler(*_pSOAPListener);
        if (startsWith(uri, "/media/"))
            return new RUdOV::ContentDevice::MediaRequestHandler(_mediaPath);
        if (uri == "/" || uri == "/index.html")
            return new IndexPage;
        return new NotFoundPage;
    }
    // Only the subscription methods reach the eventing handler; a GET below "/upnp-eventing/" has
    // already been answered with the NotFoundPage above.
    if ((method == "SUBSCRIBE" || method == "UNSUBSCRIBE") && startsWith(uri, "/upnp-eventing/"))
        return new Kivo::UPnP::GENA::RequestHandler(*_pGENAListener);
    return nullptr;
}
