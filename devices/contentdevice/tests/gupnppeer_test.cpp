// A real control point, GUPnP's, browses a content directory served by
// these classes: it finds the media server over SSDP and calls Browse over
// UPnP control. Everything runs in a network namespace of its own.

#include "fakemedia.h"
#include "kivo/testsupport/peerprocess.h"
#include "kivo/testsupport/upnpdevicehost.h"

#include "kivo/testsupport/externaltool.h"
#include "kivo/testsupport/multicastnamespace.h"
#include "rudov/contentdevice/contentdirectory1server.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

using namespace RUdOV::ContentDevice;
using namespace RUdOV::ContentDevice::Test;
using Kivo::Test::UPnPDeviceHost;

namespace
{

// Used in the device description, in the announcement and as the control point's target; the three
// must agree for the device to be found.
const std::string DEVICE_TYPE = "urn:schemas-upnp-org:device:MediaServer:1";
// Kept without the "uuid:" prefix, which the description adds itself.
const std::string UDN = "0c1d2e3f-4a5b-4c6d-8e7f-a0b1c2d3e4f5";
// The title holds an escaped ampersand, and the whole text is escaped once more when it travels
// inside a SOAP response. It comes back equal only if exactly one level is undone. It has no line
// break, as the test looks for it on a single output line.
const std::string DIDL = "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
                         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><item id=\"1\" parentID=\"0\" "
                         "restricted=\"1\"><dc:title>A &amp; B</dc:title></item></DIDL-Lite>";

// The control URL is a bare path, which a control point resolves against the address it loaded the
// description from. The SCPDURL must match the path under which the test serves the service
// description.
std::string deviceDescription(const std::string& controlPath)
{
    return "<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
           "<specVersion><major>1</major><minor>0</minor></specVersion><device><deviceType>" +
           DEVICE_TYPE +
           "</deviceType><friendlyName>Test media server</friendlyName><manufacturer>Kivo</manufacturer>"
           "<modelName>contentdevice</modelName><UDN>uuid:" +
           UDN +
           "</UDN><serviceList><service><serviceType>urn:schemas-upnp-org:service:ContentDirectory:1"
           "</serviceType><serviceId>urn:upnp-org:serviceId:ContentDirectory</serviceId>"
           "<SCPDURL>/ContentDirectory.xml</SCPDURL><controlURL>" +
           controlPath +
           "</controlURL><eventSubURL>/upnp-event/cd</eventSubURL></service></serviceList>"
           "</device></root>\n";
}

// The variable named here has to appear in the service's state table, since that is where the
// argument gets its data type.
std::string argument(const std::string& name, const std::string& direction, const std::string& variable)
{
    return "<argument><name>" + name + "</name><direction>" + direction +
           "</direction><relatedStateVariable>" + variable + "</relatedStateVariable></argument>";
}

// What the control point reads of the service description.
std::string serviceDescription()
{
    auto variable = [](const std::string& name, const std::string& type)
    {
        return "<stateVariable sendEvents=\"no\"><name>" + name + "</name><dataType>" + type +
               "</dataType></stateVariable>";
    };
    // The arguments stand in the order of browse()'s parameters, in-arguments first. Ten arguments
    // share eight variables: RequestedCount, NumberReturned and TotalMatches all use
    // A_ARG_TYPE_Count. Its type is ui4 because the test returns 4294967295, which a signed 32-bit
    // type cannot hold.
    return "<?xml version=\"1.0\"?>\n<scpd xmlns=\"urn:schemas-upnp-org:service-1-0\">"
           "<specVersion><major>1</major><minor>0</minor></specVersion><actionList><action><name>Browse</"
           "name>"
           "<argumentList>" +
           argument("ObjectID", "in", "A_ARG_TYPE_ObjectID") +
           argument("BrowseFlag", "in", "A_ARG_TYPE_BrowseFlag") +
           argument("Filter", "in", "A_ARG_TYPE_Filter") +
           argument("StartingIndex", "in", "A_ARG_TYPE_Index") +
           argument("RequestedCount", "in", "A_ARG_TYPE_Count") +
           argument("SortCriteria", "in", "A_ARG_TYPE_SortCriteria") +
           argument("Result", "out", "A_ARG_TYPE_Result") +
           argument("NumberReturned", "out", "A_ARG_TYPE_Count") +
           argument("TotalMatches", "out", "A_ARG_TYPE_Count") +
           argument("UpdateID", "out", "A_ARG_TYPE_UpdateID") +
           "</argumentList></action></actionList><serviceStateTable>" +
           variable("A_ARG_TYPE_ObjectID", "string") + variable("A_ARG_TYPE_BrowseFlag", "string") +
           variable("A_ARG_TYPE_Filter", "string") + variable("A_ARG_TYPE_Index", "ui4") +
           variable("A_ARG_TYPE_Count", "ui4") + variable("A_ARG_TYPE_SortCriteria", "string") +
           variable("A_ARG_TYPE_Result", "string") + variable("A_ARG_TYPE_UpdateID", "ui4") +
           "</serviceStateTable></scpd>\n";
}

TEST(GUPnPControlPoint, BrowsesOurContentDirectory)
{
    // Tries the import the control point depends on. A failing command is reported as a
    // runtime_error, which turns a missing GUPnP into a skipped test rather than a failed one.
    try
    {
        Kivo::Test::runCommand(
            "/usr/bin/python3 -c 'import gi; gi.require_version(\"GUPnP\", \"1.6\")' 2>/dev/null");
    }
    catch (const std::runtime_error&)
    {
        GTEST_SKIP() << "GUPnP 1.6 for /usr/bin/python3 is not installed (gir1.2-gupnp-1.6, python3-gi)";
    }
    // Both strings are written by the thread and read only after join(), so they need no lock.
    std::string skipReason;
    std::string output;
    Kivo::SharedPtr<FakeContentDirectory1> pService(new FakeContentDirectory1);
    // Fills browse()'s out-arguments in order: the result, one item returned, the largest UInt32
    // as total matches and 12 as update id. The three numbers differ, so a mix-up would be
    // noticed.
    pService->out = {DIDL, "1", "4294967295", "12"};
    // On Linux a network namespace belongs to a thread, and the threads and processes it starts
    // inherit it. Working in a thread of its own leaves the test's main thread in the namespace it
    // had.
    std::thread inNamespace(
        [&]
        {
            // Must come before the server is created, because a socket stays in the namespace it
            // was opened in. GTEST_SKIP here would only leave the lambda, so the reason is carried
            // out and the skip happens after join().
            skipReason = Kivo::Test::enterMulticastNamespace();
            if (!skipReason.empty())
                return;
            Kivo::Test::UPnPDeviceHost server;
            const Kivo::Test::UPnPDeviceHost::Published published =
                server.publish([&](const std::string& id)
                               { return ContentDirectory1ServerHelper::registerObject(pService, "cd", id); },
                               &ContentDirectory1ServerHelper::enableEvents);
            // Both documents are in place before the device is announced, since a control point
            // may fetch them as soon as it hears of it.
            server.serveDocument("/server.xml",
                                 deviceDescription(Kivo::Test::UPnPDeviceHost::pathOf(published.controlURI)));
            server.serveDocument("/ContentDirectory.xml", serviceDescription());

            // The location ends in the same /server.xml that is served above. The control point
            // runs inside the callback, so it starts and ends while the announcement is active.
            UPnPDeviceHost::whileAnnounced(
                UDN, DEVICE_TYPE, "http://" + server.endPoint + "/server.xml",
                [&]
                {
                    Kivo::Test::PeerProcess controlPoint(
                        {"/usr/bin/python3",
                         std::string(CONTENTDEVICE_TEST_DIR) + "/peers/gupnp_browse_cp.py", "--iface", "lo",
                         "--timeout", "20", "--target", DEVICE_TYPE},
                        40);
                    controlPoint.wait(45000);
                    // Read after wait(), and copied out because the process object ends with this
                    // callback.
                    output = controlPoint.output();
                });
        });
    inNamespace.join();
    if (!skipReason.empty())
        GTEST_SKIP() << skipReason;
    EXPECT_NE(std::string::npos, output.find("RESULT PASS")) << output;
    EXPECT_NE(std::string::npos, output.find("BROWSE " + DIDL + "\n")) << output;
    // The line break at the end makes the last number match as a whole; without it 120 would pass
    // for 12.
    EXPECT_NE(std::string::npos, output.find("COUNTS 1 4294967295 12\n")) << output;
    // Comparing the whole list also proves that Browse was called exactly once. Start index 1 and
    // count 7 differ, so swapped arguments would fail, and the values must stay the same as those
    // the peer script sends.
    EXPECT_EQ((std::vector<Call>{{"browse", {"0", "BrowseDirectChildren", "*", "1", "7", "+dc:title"}}}),
              pService->calls())
        << output;
}

} // namespace
