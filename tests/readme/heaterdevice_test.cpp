// The device of the README as its user runs it: beside its service
// description, in a network namespace of the test's own whose loopback
// carries its multicast, it serves its descriptions, takes control
// requests, sends a subscriber the initial event and each change, and
// answers searches for its type.

#include "kivo/net/datagramsocket.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socketaddress.h"
#include "kivo/net/streamsocket.h"
#include "kivo/testsupport/httpexchange.h"
#include "kivo/testsupport/networknamespaces.h"
#include "kivo/testsupport/peerprocess.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/testsupport/waituntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

// Both the SOAPACTION header and the namespace of the action element are built from this, and the
// served description must name the same type.
const std::string SERVICE_TYPE = "urn:schemas-example-org:service:Heater:1";
const std::string CONTROL_PATH = "/upnp-control/Heater1/Heater1";

// sid stays empty when the answer carries no SID header; the test reads it only after SUBSCRIBE.
struct Reply
{
    int status = 0;
    std::string body;
    std::string sid;
};

// Opens a new session for each call, so no request depends on the connection of an earlier one.
// Exceptions of the exchange pass through to the caller; the start-up wait in the test counts on
// that.
Reply request(const std::string& method, const std::string& path, const Kivo::Test::HeaderList& headers = {},
              const std::string& body = "")
{
    Reply reply;
    const Kivo::Net::HTTPResponse response =
        Kivo::Test::exchangeHTTP(Kivo::Net::SocketAddress("127.0.0.1", 8080), method, path, headers, body,
                                 reply.body, Kivo::Timespan(5, 0));
    reply.status = response.getStatus();
    reply.sid = response.get("SID", "");
    return reply;
}

// One action of the heater's service, as a control point sends it.
Reply control(const std::string& action, const std::string& arguments)
{
    // The action name goes into the header and the body element alike: SetTarget gives
    // "urn:schemas-example-org:service:Heater:1#SetTarget", with the quotes as part of the header
    // value.
    return request("POST", CONTROL_PATH,
                   {{"Content-Type", "text/xml; charset=\"utf-8\""},
                    {"SOAPACTION", "\"" + SERVICE_TYPE + "#" + action + "\""}},
                   "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                   "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:" +
                       action + " xmlns:u=\"" + SERVICE_TYPE + "\">" + arguments + "</u:" + action +
                       "></s:Body></s:Envelope>");
}

// Takes the next NOTIFY that reaches the callback socket, answers it and
// closes its connection; returns its head and body, or "" after 10 s.
std::string takeNotification(Kivo::Net::ServerSocket& callback)
{
    // Polling first bounds the wait, so a device that sends nothing yields an empty text and
    // failed expectations instead of a test that hangs in accept.
    if (!callback.poll(Kivo::Timespan(10, 0), Kivo::Net::Socket::SELECT_READ))
        return "";
    Kivo::Net::StreamSocket peer = callback.acceptConnection();
    peer.setReceiveTimeout(Kivo::Timespan(5, 0));
    std::string text;
    char buffer[1024];
    std::string::size_type headEnd = std::string::npos;
    std::size_t length = 0;
    // Reads until the blank line and then the announced body are in. With the head ending at
    // offset 180 and a length of 120, it stops at 180 + 4 + 120 = 304 bytes, the 4 being the blank
    // line's characters. Without a Content-Length the end of the head suffices.
    while (headEnd == std::string::npos || text.size() < headEnd + 4 + length)
    {
        const int n = peer.receiveBytes(buffer, sizeof(buffer));
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        headEnd = text.find("\r\n\r\n");
        // Until the blank line arrives headEnd is npos and this copies all the text so far. The
        // length is therefore parsed only once the head is complete; otherwise a "120" split
        // between two reads could be taken as 12.
        std::string head = text.substr(0, headEnd);
        // Header names are case-insensitive, so the search runs on a lower-cased copy; text keeps
        // its case for the caller's checks.
        std::transform(head.begin(), head.end(), head.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        const std::string::size_type field = head.find("content-length:");
        // 15 is the length of "content-length:"; stoul skips the blank after it and stops at the
        // line end.
        if (headEnd != std::string::npos && field != std::string::npos)
            length = std::stoul(head.substr(field + 15));
    }
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    peer.sendBytes(answer.data(), static_cast<int>(answer.size()));
    return text;
}

// The answers to an M-SEARCH for the heater's device type within 5 s.
std::string search()
{
    Kivo::Net::DatagramSocket socket(Kivo::Net::SocketAddress("127.0.0.1", 0));
    socket.setReceiveTimeout(Kivo::Timespan(5, 0));
    // MX lets a device delay its answer by up to 1 second, well inside the 5 second receive
    // timeout. The empty line at the end closes the request.
    const std::string message = "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n"
                                "MAN: \"ssdp:discover\"\r\nMX: 1\r\n"
                                "ST: urn:schemas-example-org:device:Heater:1\r\n\r\n";
    socket.sendTo(message.data(), static_cast<int>(message.size()),
                  Kivo::Net::SocketAddress("239.255.255.250", 1900));
    char buffer[2048];
    Kivo::Net::SocketAddress sender;
    // Takes a single datagram. A result of zero or less becomes an empty string, as a negative
    // count cast to size_t would be a huge length.
    const int n = socket.receiveFrom(buffer, sizeof(buffer), sender);
    return std::string(buffer, static_cast<std::size_t>(n > 0 ? n : 0));
}

// Binary mode keeps the bytes as they are, for an exact comparison with the served body. A file
// that cannot be opened gives an empty string.
std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(ReadmeDevice, ServesControlEventsAndSearches)
{
    // Installed as the README's project leaves it: the description beside
    // the program.
    Kivo::Test::TemporaryDirectory installed("kivo-heaterdevice");
    std::filesystem::copy_file(HEATERDEVICE, installed.file("heaterdevice"));
    std::filesystem::copy_file(HEATER_DESCRIPTION, installed.file("Heater1.xml"));
    const std::string why = Kivo::Test::inMulticastNamespace(
        [&]
        {
            Kivo::Test::PeerProcess device({installed.file("heaterdevice"), "127.0.0.1"}, 60);
            // The program needs time before it listens; until then a request may throw, which
            // counts as not ready yet. The assertion leaves only the lambda, not the test
            // function.
            ASSERT_TRUE(Kivo::Test::waitUntil(
                [&]
                {
                    try
                    {
                        return request("GET", "/description.xml").status == 200;
                    }
                    catch (const std::exception&)
                    {
                        return false;
                    }
                }))
                << device.output();
            const std::string description = request("GET", "/description.xml").body;
            EXPECT_NE(std::string::npos, description.find("<serviceType>" + SERVICE_TYPE + "</serviceType>"));
            EXPECT_NE(std::string::npos, description.find("<controlURL>" + CONTROL_PATH + "</controlURL>"));
            EXPECT_EQ(contentOf(HEATER_DESCRIPTION), request("GET", "/Heater1.xml").body);
            EXPECT_EQ(404, request("GET", "/elsewhere.xml").status);

            // The target set here must be 23 before the subscription below, because the initial
            // event is expected to carry that value.
            EXPECT_EQ(200, control("SetTarget", "<NewTarget>23</NewTarget>").status);
            EXPECT_NE(std::string::npos,
                      control("GetTarget", "").body.find("<CurrentTarget>23</CurrentTarget>"));

            // Must listen before SUBSCRIBE is sent: the initial event may arrive before
            // takeNotification is called, and its connection then waits in the backlog. Port 0
            // picks a free port, which address() supplies for the CALLBACK header.
            Kivo::Net::ServerSocket callback(Kivo::Net::SocketAddress("127.0.0.1", 0));
            const Reply subscribed =
                request("SUBSCRIBE", "/upnp-eventing/Heater1/Heater1",
                        {{"CALLBACK", "<http://" + callback.address().toString() + "/heater>"},
                         {"NT", "upnp:event"},
                         {"TIMEOUT", "Second-300"}});
            EXPECT_EQ(200, subscribed.status);
            // The initial event has to be taken before the next SetTarget, since each call reads
            // one notification: SEQ 0 with 23 first, then SEQ 1 with 25.
            const std::string initial = takeNotification(callback);
            EXPECT_NE(std::string::npos, initial.find("SID: " + subscribed.sid)) << initial;
            EXPECT_NE(std::string::npos, initial.find("SEQ: 0")) << initial;
            EXPECT_NE(std::string::npos, initial.find("<Target>23</Target>")) << initial;
            EXPECT_EQ(200, control("SetTarget", "<NewTarget>25</NewTarget>").status);
            const std::string change = takeNotification(callback);
            EXPECT_NE(std::string::npos, change.find("SEQ: 1")) << change;
            EXPECT_NE(std::string::npos, change.find("<Target>25</Target>")) << change;

            const std::string found = search();
            EXPECT_NE(std::string::npos, found.find("http://127.0.0.1:8080/description.xml")) << found;
            EXPECT_EQ(0, device.stop()) << device.output();
        });
    // A non-empty reason marks the test as skipped rather than failed.
    if (!why.empty())
        GTEST_SKIP() << why;
}
