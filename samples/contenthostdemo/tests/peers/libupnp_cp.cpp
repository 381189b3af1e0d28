// A control point on the Portable UPnP SDK for the media server program's
// test; run it inside a private network namespace only (it searches over
// multicast).
//
//   contenthostdemo_libupnp_cp IFACE
//
// Searches for a MediaServer:1, has the SDK download and parse its root
// description, and browses the children of "0" and an object that does
// not exist through the ContentDirectory's control URL. Prints 'FOUND
// <location>', 'NAME <friendlyName>', 'CONTROL <url>', 'BROWSE
// <NumberReturned> <TotalMatches>', 'UNKNOWN <error code>', then 'RESULT
// PASS' (exit 0) or 'RESULT FAIL <why>' (exit 1).

#include <upnp.h>
#include <upnptools.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace
{

const char DEVICE[] = "urn:schemas-upnp-org:device:MediaServer:1";
const char CD[] = "urn:schemas-upnp-org:service:ContentDirectory:1";

std::mutex mutex;
std::string location;

int onEvent(Upnp_EventType type, const void* pEvent, void*)
{
    if (type != UPNP_DISCOVERY_SEARCH_RESULT && type != UPNP_DISCOVERY_ADVERTISEMENT_ALIVE)
        return 0;
    const auto* pDiscovery = static_cast<const UpnpDiscovery*>(pEvent);
    std::lock_guard<std::mutex> lock(mutex);
    if (location.empty() && std::strstr(UpnpDiscovery_get_DeviceType_cstr(pDiscovery), DEVICE))
        location = UpnpDiscovery_get_Location_cstr(pDiscovery);
    return 0;
}

// The text of the first element of that name below node, "" when none.
std::string textOf(IXML_Document* pDocument, IXML_Element* pElement, const char* name)
{
    IXML_NodeList* pList = pElement ? ixmlElement_getElementsByTagName(pElement, name)
                                    : ixmlDocument_getElementsByTagName(pDocument, name);
    std::string text;
    if (pList)
    {
        IXML_Node* pText = ixmlNode_getFirstChild(ixmlNodeList_item(pList, 0));
        if (pText && ixmlNode_getNodeValue(pText))
            text = ixmlNode_getNodeValue(pText);
        ixmlNodeList_free(pList);
    }
    return text;
}

// Browse of the children of an object; the SDK's result (a UPnP error code
// when positive) and the answer.
int browse(UpnpClient_Handle handle, const std::string& control, const char* object, IXML_Document** ppAnswer)
{
    IXML_Document* pRequest = UpnpMakeAction("Browse", CD, 0, nullptr);
    const char* args[][2] = {{"ObjectID", object},    {"BrowseFlag", "BrowseDirectChildren"},
                             {"Filter", "*"},         {"StartingIndex", "0"},
                             {"RequestedCount", "0"}, {"SortCriteria", ""}};
    for (const auto& arg : args)
        UpnpAddToAction(&pRequest, "Browse", CD, arg[0], arg[1]);
    *ppAnswer = nullptr;
    const int rc = UpnpSendAction(handle, control.c_str(), CD, nullptr, pRequest, ppAnswer);
    ixmlDocument_free(pRequest);
    return rc;
}

int fail(const std::string& why)
{
    std::printf("RESULT FAIL %s\n", why.c_str());
    UpnpFinish();
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s IFACE\n", argv[0]);
        return 2;
    }
    int rc = UpnpInit2(argv[1], 0);
    if (rc != UPNP_E_SUCCESS)
    {
        std::printf("RESULT FAIL UpnpInit2 %d %s\n", rc, UpnpGetErrorMessage(rc));
        return 1;
    }
    UpnpClient_Handle handle = -1;
    UpnpRegisterClient(onEvent, nullptr, &handle);
    // The SDK ends a search at a whole second of the wall clock, between
    // MX - 1 and MX seconds after it began, and drops the answers that come
    // later; a device may answer at any time within MX. So one search can
    // miss the answer: search again, a fresh search once the last has
    // ended, until the deadline.
    const int mx = 3;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(45);
    std::string found;
    while (found.empty() && std::chrono::steady_clock::now() < deadline)
    {
        UpnpSearchAsync(handle, mx, DEVICE, nullptr);
        const auto searchEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(mx * 1000 + 200);
        while (found.empty() && std::chrono::steady_clock::now() < searchEnd)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::lock_guard<std::mutex> lock(mutex);
            found = location;
        }
    }
    if (found.empty())
        return fail("no media server found");
    std::printf("FOUND %s\n", found.c_str());

    IXML_Document* pDescription = nullptr;
    rc = UpnpDownloadXmlDoc(found.c_str(), &pDescription);
    if (rc != UPNP_E_SUCCESS)
        return fail("the description was refused: " + std::to_string(rc) + " " + UpnpGetErrorMessage(rc));
    std::printf("NAME %s\n", textOf(pDescription, nullptr, "friendlyName").c_str());
    const std::string base = textOf(pDescription, nullptr, "URLBase");
    std::string control;
    IXML_NodeList* pServices = ixmlDocument_getElementsByTagName(pDescription, "service");
    for (unsigned long i = 0; pServices && i < ixmlNodeList_length(pServices); ++i)
    {
        auto* pService = reinterpret_cast<IXML_Element*>(ixmlNodeList_item(pServices, i));
        if (textOf(pDescription, pService, "serviceType") != CD)
            continue;
        const std::string relative = textOf(pDescription, pService, "controlURL");
        char resolved[1024] = "";
        if (relative.size() + base.size() + found.size() < sizeof(resolved))
            UpnpResolveURL(base.empty() ? found.c_str() : base.c_str(), relative.c_str(), resolved);
        control = resolved;
    }
    if (pServices)
        ixmlNodeList_free(pServices);
    ixmlDocument_free(pDescription);
    if (control.empty())
        return fail("no ContentDirectory in the description");
    std::printf("CONTROL %s\n", control.c_str());

    IXML_Document* pAnswer = nullptr;
    rc = browse(handle, control, "0", &pAnswer);
    if (rc != UPNP_E_SUCCESS || !pAnswer)
        return fail("Browse of 0: " + std::to_string(rc));
    std::printf("BROWSE %s %s\n", textOf(pAnswer, nullptr, "NumberReturned").c_str(),
                textOf(pAnswer, nullptr, "TotalMatches").c_str());
    ixmlDocument_free(pAnswer);
    rc = browse(handle, control, "no-such-object", &pAnswer);
    std::printf("UNKNOWN %d\n", rc);
    if (pAnswer)
        ixmlDocument_free(pAnswer);
    std::fflush(stdout);
    UpnpUnRegisterClient(handle);
    UpnpFinish();
    std::printf("RESULT PASS\n");
    return 0;
}
