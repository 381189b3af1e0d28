#ifndef KIVO_SAMPLES_DEVICEDESCRIPTION_H
#define KIVO_SAMPLES_DEVICEDESCRIPTION_H

#include "kivo/autoptr.h"
#include "kivo/exception.h"
#include "kivo/samples/escape.h"
#include "kivo/stringfunctions.h"
#include "kivo/uri.h"
#include "kivo/xml/document.h"
#include "kivo/xml/domparser.h"
#include "kivo/xml/element.h"
#include "kivo/xml/node.h"
#include "kivo/xml/xmlreader.h"

#include <string>
#include <utility>
#include <vector>

namespace Kivo
{
namespace Samples
{

// A service a device description names, with its URLs resolved.
struct DescribedService
{
    std::string serviceType;
    Kivo::URI controlURI;
    // The base itself when the description names no event URL.
    Kivo::URI eventURI;
    // Of an embedded device rather than the root device.
    bool embedded = false;
};

// A device description read as data: parsed into a document, the values
// taken as the text they are (nothing in them is expanded), and every URL
// it gives (URLBase, SCPDURL, controlURL, eventSubURL) believed only as far
// as it resolves to the host and scheme that served the description. A
// description comes from any host on the link, and a URL aimed elsewhere
// (at the controller's own loopback, at a third host) would have the
// controller send its requests there. A URLBase aimed elsewhere is
// refused and the URLs resolve against the description's location; a
// service with such a URL is refused. Each refusal is noted for the
// caller to log.
class DeviceDescription
{
public:
    // document as read from location (an absolute URL). Throws the parser's
    // exceptions for text that is no XML, and DataFormatException for a
    // document without a device.
    DeviceDescription(const std::string& document, const Kivo::URI& location)
        : _location(location), _base(location)
    {
        Kivo::XML::DOMParser parser;
        parser.setFeature(Kivo::XML::XMLReader::FEATURE_NAMESPACES, false);
        parser.setFeature(Kivo::XML::XMLReader::FEATURE_EXTERNAL_GENERAL_ENTITIES, false);
        parser.setFeature(Kivo::XML::XMLReader::FEATURE_EXTERNAL_PARAMETER_ENTITIES, false);
        parser.setFeature(Kivo::XML::DOMParser::FEATURE_FILTER_WHITESPACE, true);
        Kivo::AutoPtr<Kivo::XML::Document> pDocument(parser.parseString(document));
        const Kivo::XML::Node* pRoot = pDocument->documentElement();
        const Kivo::XML::Node* pDevice = pRoot ? child(pRoot, "device") : nullptr;
        if (!pDevice)
            throw Kivo::DataFormatException("Description names no device", location.toString());
        _deviceType = text(pDevice, "deviceType");
        if (const Kivo::XML::Node* pURLBase = child(pRoot, "URLBase"))
        {
            std::string problem;
            const Kivo::URI base = resolve(pURLBase->collectText(), problem);
            if (problem.empty())
                _base = base;
            else
                _refusals.push_back("URLBase " + problem + "; URLs are taken relative to the location");
        }
        // Depth first, the root device's services before its embedded
        // devices', without recursion however deep the devices nest.
        std::vector<std::pair<const Kivo::XML::Node*, bool>> devices{{pDevice, false}};
        while (!devices.empty())
        {
            const auto [pNext, embedded] = devices.back();
            devices.pop_back();
            addServices(pNext, embedded);
            std::vector<const Kivo::XML::Node*> children = elements(child(pNext, "deviceList"), "device");
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                devices.emplace_back(*it, true);
        }
    }

    // The root device's type.
    const std::string& deviceType() const { return _deviceType; }
    // URLBase when it was taken, else the location.
    const Kivo::URI& base() const { return _base; }
    // The services not refused, the root device's first, then those of the
    // embedded devices depth first.
    const std::vector<DescribedService>& services() const { return _services; }
    // What was refused and why, one line each, control characters escaped.
    const std::vector<std::string>& refusals() const { return _refusals; }

private:
    static bool isElementNamed(const Kivo::XML::Node* pNode, const std::string& name)
    {
        return pNode->nodeType() == Kivo::XML::Node::ELEMENT_NODE && pNode->nodeName() == name;
    }

    // The first child element of that name, or null.
    static const Kivo::XML::Node* child(const Kivo::XML::Node* pParent, const std::string& name)
    {
        for (const Kivo::XML::Node* pChild = pParent->firstChild(); pChild; pChild = pChild->nextSibling())
        {
            if (isElementNamed(pChild, name))
                return pChild;
        }
        return nullptr;
    }

    static std::vector<const Kivo::XML::Node*> elements(const Kivo::XML::Node* pParent,
                                                        const std::string& name)
    {
        std::vector<const Kivo::XML::Node*> found;
        for (const Kivo::XML::Node* pChild = pParent ? pParent->firstChild() : nullptr; pChild;
             pChild = pChild->nextSibling())
        {
            if (isElementNamed(pChild, name))
                found.push_back(pChild);
        }
        return found;
    }

    // The text of the child element of that name, without the white space
    // around it; empty when there is none.
    static std::string text(const Kivo::XML::Node* pParent, const std::string& name)
    {
        const Kivo::XML::Node* pChild = child(pParent, name);
        return pChild ? Kivo::trim(pChild->collectText()) : std::string();
    }

    // reference resolved against the base; problem says why it is refused.
    Kivo::URI resolve(const std::string& reference, std::string& problem) const
    {
        const std::string trimmed = Kivo::trim(reference);
        try
        {
            const Kivo::URI uri(_base, trimmed);
            if (uri.getScheme() == _location.getScheme() &&
                Kivo::icompare(uri.getHost(), _location.getHost()) == 0)
                return uri;
            problem = peerTextForLog(uri.toString()) + " is not on the host that served the description (" +
                      peerTextForLog(_location.getScheme() + "://" + _location.getHost()) + ")";
        }
        catch (const Kivo::Exception&)
        {
            problem = peerTextForLog(trimmed) + " is no URL";
        }
        return Kivo::URI();
    }

    void addServices(const Kivo::XML::Node* pDevice, bool embedded)
    {
        for (const Kivo::XML::Node* pService : elements(child(pDevice, "serviceList"), "service"))
        {
            DescribedService service;
            service.serviceType = text(pService, "serviceType");
            service.embedded = embedded;
            std::string problem;
            resolve(text(pService, "SCPDURL"), problem);
            const std::string* pWhich = &SCPD;
            if (problem.empty())
            {
                service.controlURI = resolve(text(pService, "controlURL"), problem);
                pWhich = &CONTROL;
            }
            if (problem.empty())
            {
                service.eventURI = resolve(text(pService, "eventSubURL"), problem);
                pWhich = &EVENT;
            }
            if (problem.empty())
                _services.push_back(std::move(service));
            else
                _refusals.push_back("Service " + peerTextForLog(service.serviceType) + " refused: its " +
                                    *pWhich + " " + problem);
        }
    }

    inline static const std::string SCPD = "SCPDURL";
    inline static const std::string CONTROL = "controlURL";
    inline static const std::string EVENT = "eventSubURL";

    const Kivo::URI _location;
    Kivo::URI _base;
    std::string _deviceType;
    std::vector<DescribedService> _services;
    std::vector<std::string> _refusals;
};

} // namespace Samples
} // namespace Kivo

#endif
