/*
 * Answers the light's HTTP traffic. The factory picks a handler by method and URI: descriptions,
 * status page and error page are written here, while control and event requests are passed to the
 * SOAP and GENA listeners. The root description builds its URLs from the same prefixes that the
 * factory matches, so a client that follows them comes back to the right handler. The handlers
 * written here compose each answer anew, from the settings, the fixed service descriptions or the
 * light's current state.
 */
#include "requesthandlers.h"

#include "kivo/datetime.h"
#include "kivo/datetimeformat.h"
#include "kivo/datetimeformatter.h"
#include "kivo/datetimeparser.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/net/socketaddress.h"
#include "kivo/numberformatter.h"
#include "kivo/samples/escape.h"
#include "kivo/samples/servicedescriptions.h"
#include "kivo/upnp/gena/requesthandler.h"
#include "kivo/upnp/soap/requesthandler.h"
#include "kivo/util/application.h"

#include <sstream>

namespace
{

const std::string CONTROL_PREFIX("/upnp-control/");
const std::string EVENTING_PREFIX("/upnp-eventing/");
const std::string TITLE("Pellmark UPnP DimmableLight Demo");

using Kivo::Samples::escapeMarkup;

// compare() stops at the end of a shorter text, which then simply differs from the prefix, so no
// length check is needed.
bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

// The light and both listeners are borrowed and must outlive the factory; the listener pointers
// are dereferenced without a test, so they must not be null.
RequestHandlerFactory::RequestHandlerFactory(LightServices::DimmableLight& light,
                                             Kivo::UPnP::SOAP::Listener* pSOAPListener,
                                             Kivo::UPnP::GENA::Listener* pGENAListener)
    : _light(light), _pSOAPListener(pSOAPListener), _pGENAListener(pGENAListener),
      _logger(Kivo::Logger::get("RequestHandlerFactory"))
{
}

// Each handler returned is new and no pointer to it is kept here, so it belongs to the caller.
Kivo::Net::HTTPRequestHandler*
RequestHandlerFactory::createRequestHandler(const Kivo::Net::HTTPServerRequest& request)
{
    const std::string& method = request.getMethod();
    const std::string& uri = request.getURI();
    if (_logger.information())
        _logger.information(method + " " + uri + " (" + request.clientAddress().toString() + ")");
    // Documents and pages are matched by the whole URI, so "/index.html?x=1" ends at NotFoundPage.
    // Control requests are matched by prefix, since the rest of the path names the service, as in
    // "/upnp-control/Dimming/Dimming.1".
    if (method == "GET" || method == "HEAD" || method == "POST")
    {
        if (uri == "/upnp/rootdevice.xml")
            return new RootDeviceDescription;
        if (uri == "/upnp/SwitchPower1.xml")
            return new ServiceDescription(ServiceDescription::SWITCH_POWER);
        if (uri == "/upnp/Dimming1.xml")
            return new ServiceDescription(ServiceDescription::DIMMING);
        if (startsWith(uri, CONTROL_PREFIX))
            return new Kivo::UPnP::SOAP::RequestHandler(*_pSOAPListener);
        if (uri == "/" || uri == "/index.html")
            return new IndexPage(_light);
        return new NotFoundPage;
    }
    // Event subscriptions use HTTP methods of their own. With another path, or with a method such
    // as PUT, no handler is made.
    if ((method == "SUBSCRIBE" || method == "UNSUBSCRIBE") && startsWith(uri, EVENTING_PREFIX))
        return new Kivo::UPnP::GENA::RequestHandler(*_pGENAListener);
    return nullptr;
}

std::string RootDeviceDescription::document(const Kivo::Util::AbstractConfiguration& config,
                                            const std::string& hostAndPort)
{
    // Settings are free text, so a "&" in a friendly name has to be escaped to keep the XML
    // well-formed. There is no fallback value; LampDemoServerApp::initialize() checks the device
    // settings at startup.
    const auto setting = [&](const std::string& key) { return escapeMarkup(config.getString(key)); };
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\"?>\n"
        << "<root xmlns=\"urn:schemas-upnp-org:device-1-0\">\n"
        << "  <specVersion>\n    <major>1</major>\n    <minor>0</minor>\n  </specVersion>\n"
        << "  <URLBase>http://" << escapeMarkup(hostAndPort) << "</URLBase>\n"
        << "  <device>\n"
        << "    <deviceType>urn:schemas-upnp-org:device:DimmableLight:1</deviceType>\n"
        << "    <friendlyName>" << setting("upnp.device.friendlyName") << "</friendlyName>\n"
        << "    <manufacturer>" << setting("upnp.device.manufacturer") << "</manufacturer>\n"
        << "    <manufacturerURL>" << setting("upnp.device.manufacturerURL") << "</manufacturerURL>\n"
        << "    <modelDescription>" << setting("upnp.device.modelDescription") << "</modelDescription>\n"
        << "    <modelName>" << setting("upnp.device.modelName") << "</modelName>\n"
        << "    <UDN>uuid:" << setting("upnp.device.uuid") << "</UDN>\n"
        << "    <serviceList>\n";
    // For "Dimming" this gives /upnp/Dimming1.xml and /upnp-control/Dimming/Dimming.1. The first
    // must equal a URI the factory knows, and the second must end in the name under which main()
    // registers the service.
    for (const char* service : {"SwitchPower", "Dimming"})
    {
        const std::string name(service);
        xml << "      <service>\n"
            << "        <serviceType>urn:schemas-upnp-org:service:" << name << ":1</serviceType>\n"
            << "        <serviceId>urn:upnp-org:serviceId:" << name << ".1</serviceId>\n"
            << "        <SCPDURL>/upnp/" << name << "1.xml</SCPDURL>\n"
            << "        <controlURL>" << CONTROL_PREFIX << name << "/" << name << ".1</controlURL>\n"
            << "        <eventSubURL>" << EVENTING_PREFIX << name << "/" << name << ".1</eventSubURL>\n"
            << "      </service>\n";
    }
    xml << "    </serviceList>\n"
        << "    <presentationURL>/index.html</presentationURL>\n"
        << "  </device>\n"
        << "</root>\n";
    return xml.str();
}

void RootDeviceDescription::handleRequest(Kivo::Net::HTTPServerRequest& request,
                                          Kivo::Net::HTTPServerResponse& response)
{
    response.setContentType("text/xml");
    if (request.has("Accept-Language"))
        response.set("Content-Language", "en");
    // The document is built completely before anything is sent, because its length goes into the
    // header ahead of the body.
    const std::string body =
        document(Kivo::Util::Application::instance().config(), request.serverAddress().toString());
    response.setContentLength(static_cast<std::streamsize>(body.size()));
    response.sendBuffer(body.data(), body.size());
}

std::string ServiceDescription::document(Service service)
{
    return Kivo::Samples::serviceDescription(service == SWITCH_POWER ? "SwitchPower.xml" : "Dimming.xml");
}

void ServiceDescription::handleRequest(Kivo::Net::HTTPServerRequest& request,
                                       Kivo::Net::HTTPServerResponse& response)
{
    response.setContentType("text/xml");
    // These times are fixed in the code. Whoever changes a description must move its time forward,
    // or clients with an older copy keep getting 304.
    const Kivo::DateTime lastModified = _service == SWITCH_POWER ? Kivo::DateTime(2011, 3, 30, 10, 18, 39)
                                                                 : Kivo::DateTime(2011, 3, 30, 10, 20, 0);
    response.set("Last-Modified",
                 Kivo::DateTimeFormatter::format(lastModified, Kivo::DateTimeFormat::HTTP_FORMAT));
    if (request.has("If-Modified-Since"))
    {
        int tzd = 0;
        // HTTP dates are given in GMT, so the zone offset that the parser delivers in tzd is not
        // used.
        const Kivo::DateTime since = Kivo::DateTimeParser::parse(request.get("If-Modified-Since"), tzd);
        // Equal times count as unchanged, because clients send back the Last-Modified value they
        // were given. For Dimming, 10:20:00 on that day gets 304 and 10:19:59 gets the whole
        // document.
        if (lastModified <= since)
        {
            response.setContentLength(0);
            response.setStatusAndReason(Kivo::Net::HTTPResponse::HTTP_NOT_MODIFIED);
            response.send();
            return;
        }
    }
    const std::string body = document(_service);
    response.setContentLength(static_cast<std::streamsize>(body.size()));
    response.sendBuffer(body.data(), body.size());
}

void IndexPage::handleRequest(Kivo::Net::HTTPServerRequest&, Kivo::Net::HTTPServerResponse& response)
{
    // The page is written straight to the stream and its length is not known beforehand, hence the
    // chunks. Headers have to be set before send(), which returns the stream for the body.
    response.setChunkedTransferEncoding(true);
    response.setContentType("text/html");
    std::ostream& page = response.send();
    // The refresh tag reloads the page every second, so a ramp can be watched while
    // LoadLevelStatus still holds its old value. The level is cast because a UInt8 would be
    // printed as a character.
    page << "\n\n\n"
         << "<html>\n<head>\n<title>" << TITLE << "</title>\n"
         << "<meta http-equiv=\"refresh\" content=\"1\">\n</head>\n<body>\n"
         << "<h1>" << TITLE << "</h1>\n<ul>\n"
         << "<li>Status: " << (_light.status() ? "ON" : "OFF") << "</li>\n"
         << "<li>Level: " << static_cast<unsigned>(_light.level()) << " %</li>\n"
         << "</ul>\n<hr>\n"
         << "<i>A simulated dimmable light, served by the lampdemo sample.</i>\n"
         << "</body>\n</html>\n";
}

void NotFoundPage::handleRequest(Kivo::Net::HTTPServerRequest&, Kivo::Net::HTTPServerResponse& response)
{
    // The status has to be set before send(), as the headers do.
    response.setStatusAndReason(Kivo::Net::HTTPResponse::HTTP_NOT_FOUND);
    response.setChunkedTransferEncoding(true);
    response.setContentType("text/html");
    response.send() << "<html><head><title>Not Found</title></head><body><h1>Not Found</h1></body>";
}
