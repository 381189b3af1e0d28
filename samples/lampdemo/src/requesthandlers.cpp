#include "requesthandlers.h"

#include "kivo/datetime.h"
#include "kivo/datetimeformat.h"
#include "kivo/datetimeformatter.h"
#include "kivo/datetimeparser.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/net/socketaddress.h"
#include "kivo/numberformatter.h"
#include "kivo/upnp/gena/requesthandler.h"
#include "kivo/upnp/soap/requesthandler.h"
#include "kivo/util/application.h"

#include <sstream>
#include <vector>

namespace
{

const std::string CONTROL_PREFIX("/upnp-control/");
const std::string EVENTING_PREFIX("/upnp-eventing/");
const std::string TITLE("Pellmark UPnP DimmableLight Demo");

// Text for an XML or HTML document: markup characters escaped.
std::string escaped(const std::string& text)
{
    std::string result;
    for (char c : text)
    {
        switch (c)
        {
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '&':
            result += "&amp;";
            break;
        case '"':
            result += "&quot;";
            break;
        case '\'':
            result += "&apos;";
            break;
        default:
            result += c;
        }
    }
    return result;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Writes the elements of a service description, two blanks per level,
// each line ended with CR LF.
class SCPDWriter
{
public:
    void open(const std::string& element) { line("<" + element + ">"), ++_depth; }
    void close(const std::string& element) { --_depth, line("</" + element + ">"); }
    void element(const std::string& name, const std::string& text, const char* after = "")
    {
        line("<" + name + ">" + text + "</" + name + ">" + after);
    }
    void line(const std::string& text) { _out << std::string(2 * _depth, ' ') << text << "\r\n"; }
    std::string text() const { return _out.str(); }

private:
    std::ostringstream _out;
    int _depth = 0;
};

struct StateVariable
{
    bool optional;
    std::string name;
    std::string sendEvents; // "" leaves the element out
    std::string dataType;
    std::string defaultValue; // "" leaves the element out
    std::string minimum;      // with maximum: an allowed range
    std::string maximum;
    std::vector<std::string> allowed; // an allowed value list
};

struct Argument
{
    std::string name;
    std::string direction;
    std::string related;
};

struct Action
{
    bool optional;
    std::string name;
    std::vector<Argument> arguments;
};

std::string scpd(const std::vector<StateVariable>& variables, const std::vector<Action>& actions)
{
    SCPDWriter w;
    w.open("scpd");
    w.open("serviceStateTable");
    for (const StateVariable& v : variables)
    {
        w.open("stateVariable");
        if (v.optional)
            w.line("<Optional />");
        w.element("name", v.name);
        if (!v.sendEvents.empty())
            w.element("sendEventsAttribute", v.sendEvents, " ");
        w.element("dataType", v.dataType);
        if (!v.defaultValue.empty())
            w.element("defaultValue", v.defaultValue);
        if (!v.minimum.empty())
        {
            w.open("allowedValueRange");
            w.element("minimum", v.minimum);
            w.element("maximum", v.maximum);
            w.close("allowedValueRange");
        }
        if (!v.allowed.empty())
        {
            w.open("allowedValueList");
            for (const std::string& value : v.allowed)
                w.element("allowedValue", value);
            w.close("allowedValueList");
        }
        w.close("stateVariable");
    }
    w.close("serviceStateTable");
    w.open("actionList");
    for (const Action& a : actions)
    {
        w.open("action");
        if (a.optional)
            w.line("<Optional />");
        w.element("name", a.name);
        if (!a.arguments.empty())
        {
            w.open("argumentList");
            for (const Argument& arg : a.arguments)
            {
                w.open("argument");
                w.element("name", arg.name);
                w.element("direction", arg.direction);
                w.element("relatedStateVariable", arg.related);
                w.close("argument");
            }
            w.close("argumentList");
        }
        w.close("action");
    }
    w.close("actionList");
    w.close("scpd");
    return w.text();
}

std::string switchPowerSCPD()
{
    return scpd({{false, "Target", "no", "boolean", "0", "", "", {}},
                 {false, "Status", "", "boolean", "0", "", "", {}}},
                {{false, "SetTarget", {{"newTargetValue", "in", "Target"}}},
                 {false, "GetTarget", {{"RetTargetValue", "out", "Target"}}},
                 {false, "GetStatus", {{"ResultStatus", "out", "Status"}}}});
}

std::string dimmingSCPD()
{
    const auto percent =
        [](bool optional, const std::string& name, const std::string& events, const std::string& value)
    { return StateVariable{optional, name, events, "ui1", value, "0", "100", {}}; };
    const auto flag = [](const std::string& name)
    { return StateVariable{true, name, "yes", "boolean", "0", "", "", {}}; };
    const auto action = [](const std::string& name, const std::vector<Argument>& arguments = {}) {
        return Action{true, name, arguments};
    };
    return scpd(
        {percent(false, "LoadLevelTarget", "no", "0"),
         percent(false, "LoadLevelStatus", "yes", "0"),
         percent(false, "MinLevel", "no", "0"),
         percent(true, "OnEffectLevel", "no", "100"),
         {true, "OnEffect", "no", "string", "Default", "", "", {"OnEffectLevel", "LastSetting", "Default"}},
         {true, "ValidOutputValues", "no", "string", "", "", "", {}},
         {true, "StepDelta", "yes", "ui1", "20", "1", "100", {}},
         percent(true, "RampRate", "yes", "0"),
         {true, "RampTime", "no", "ui4", "0", "0", "4294967295", {}},
         flag("IsRamping"),
         flag("RampPaused")},
        {{false, "SetLoadLevelTarget", {{"newLoadlevelTarget", "in", "LoadLevelTarget"}}},
         {false, "GetLoadLevelTarget", {{"GetLoadlevelTarget", "out", "LoadLevelTarget"}}},
         {false, "GetLoadLevelStatus", {{"retLoadlevelStatus", "out", "LoadLevelStatus"}}},
         action("SetOnEffectLevel", {{"newOnEffectLevel", "in", "OnEffectLevel"}}),
         action("SetOnEffect", {{"newOnEffect", "in", "OnEffect"}}),
         action("GetOnEffectParameters",
                {{"retOnEffect", "out", "OnEffect"}, {"retOnEffectLevel", "out", "OnEffectLevel"}}),
         action("StepUp"),
         action("StepDown"),
         action("StartRampUp"),
         action("StartRampDown"),
         action("StopRamp"),
         action("StartRampToLevel",
                {{"newLoadLevelTarget", "in", "LoadLevelTarget"}, {"newRampTime", "in", "RampTime"}}),
         action("SetStepDelta", {{"newStepDelta", "in", "StepDelta"}}),
         action("GetStepDelta", {{"retStepDelta", "out", "StepDelta"}}),
         action("SetRampRate", {{"newRampRate", "in", "RampRate"}}),
         action("GetRampRate", {{"retRampRate", "out", "RampRate"}}),
         action("PauseRamp"),
         action("ResumeRamp"),
         action("GetIsRamping", {{"retIsRamping", "out", "IsRamping"}}),
         action("GetRampPaused", {{"retRampPaused", "out", "RampPaused"}}),
         action("GetRampTime", {{"retRampTime", "out", "RampTime"}})});
}

} // namespace

RequestHandlerFactory::RequestHandlerFactory(LightServices::DimmableLight& light,
                                             Kivo::UPnP::SOAP::Listener* pSOAPListener,
                                             Kivo::UPnP::GENA::Listener* pGENAListener)
    : _light(light), _pSOAPListener(pSOAPListener), _pGENAListener(pGENAListener),
      _logger(Kivo::Logger::get("RequestHandlerFactory"))
{
}

Kivo::Net::HTTPRequestHandler*
RequestHandlerFactory::createRequestHandler(const Kivo::Net::HTTPServerRequest& request)
{
    const std::string& method = request.getMethod();
    const std::string& uri = request.getURI();
    if (_logger.information())
        _logger.information(method + " " + uri + " (" + request.clientAddress().toString() + ")");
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
    if ((method == "SUBSCRIBE" || method == "UNSUBSCRIBE") && startsWith(uri, EVENTING_PREFIX))
        return new Kivo::UPnP::GENA::RequestHandler(*_pGENAListener);
    return nullptr;
}

std::string RootDeviceDescription::document(const Kivo::Util::AbstractConfiguration& config,
                                            const std::string& hostAndPort)
{
    const auto setting = [&](const std::string& key) { return escaped(config.getString(key)); };
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\"?>\n"
        << "<root xmlns=\"urn:schemas-upnp-org:device-1-0\">\n"
        << "  <specVersion>\n    <major>1</major>\n    <minor>0</minor>\n  </specVersion>\n"
        << "  <URLBase>http://" << escaped(hostAndPort) << "</URLBase>\n"
        << "  <device>\n"
        << "    <deviceType>urn:schemas-upnp-org:device:DimmableLight:1</deviceType>\n"
        << "    <friendlyName>" << setting("upnp.device.friendlyName") << "</friendlyName>\n"
        << "    <manufacturer>" << setting("upnp.device.manufacturer") << "</manufacturer>\n"
        << "    <manufacturerURL>" << setting("upnp.device.manufacturerURL") << "</manufacturerURL>\n"
        << "    <modelDescription>" << setting("upnp.device.modelDescription") << "</modelDescription>\n"
        << "    <modelName>" << setting("upnp.device.modelName") << "</modelName>\n"
        << "    <UDN>uuid:" << setting("upnp.device.uuid") << "</UDN>\n"
        << "    <serviceList>\n";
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
    const std::string body =
        document(Kivo::Util::Application::instance().config(), request.serverAddress().toString());
    response.setContentLength(static_cast<std::streamsize>(body.size()));
    response.sendBuffer(body.data(), body.size());
}

std::string ServiceDescription::document(Service service)
{
    static const std::string switchPower = switchPowerSCPD();
    static const std::string dimming = dimmingSCPD();
    return service == SWITCH_POWER ? switchPower : dimming;
}

void ServiceDescription::handleRequest(Kivo::Net::HTTPServerRequest& request,
                                       Kivo::Net::HTTPServerResponse& response)
{
    response.setContentType("text/xml");
    const Kivo::DateTime lastModified = _service == SWITCH_POWER ? Kivo::DateTime(2011, 3, 30, 10, 18, 39)
                                                                 : Kivo::DateTime(2011, 3, 30, 10, 20, 0);
    response.set("Last-Modified",
                 Kivo::DateTimeFormatter::format(lastModified, Kivo::DateTimeFormat::HTTP_FORMAT));
    if (request.has("If-Modified-Since"))
    {
        int tzd = 0;
        const Kivo::DateTime since = Kivo::DateTimeParser::parse(request.get("If-Modified-Since"), tzd);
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
    response.setChunkedTransferEncoding(true);
    response.setContentType("text/html");
    std::ostream& page = response.send();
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
    response.setStatusAndReason(Kivo::Net::HTTPResponse::HTTP_NOT_FOUND);
    response.setChunkedTransferEncoding(true);
    response.setContentType("text/html");
    response.send() << "<html><head><title>Not Found</title></head><body><h1>Not Found</h1></body>";
}
