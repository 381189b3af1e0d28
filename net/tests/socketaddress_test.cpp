/*
 * Checks how socket addresses are built from text, from host and service, and from raw platform
 * structures, and how they print, compare and fail. Malformed text is tested through the display
 * text of the exception, so the kind of failure and its detail are checked together. Numeric
 * loopback addresses keep most cases independent of name lookup.
 */
#include "kivo/exception.h"
#include "kivo/net/ipaddress.h"
#include "kivo/net/netexception.h"
#include "kivo/net/networkinitializer.h"
#include "kivo/net/socketaddress.h"

#include <gtest/gtest.h>

#include <map>
#include <netinet/in.h>
#include <string>

using namespace Kivo;
using namespace Kivo::Net;

namespace
{

// The display text of what constructing a socket address from the text throws.
std::string failureOf(const std::string& text)
{
    // Accepted text is returned with a prefix that no display text in these tests has, so an
    // address that should have failed shows up in the comparison with its parsed value.
    try
    {
        SocketAddress sa(text);
        return "accepted as " + sa.toString();
    }
    catch (const Kivo::Exception& exc)
    {
        return exc.displayText();
    }
}

} // namespace

TEST(SocketAddress, ParsesHostAndPort)
{
    // Brackets are allowed around an IPv4 host, but a port must follow them after a colon.
    // Whatever follows the colon is taken as a port number or else as a service name: 65536 is out
    // of range and "80:81" is no number, so both end as unknown services.
    const struct
    {
        const char* text;
        const char* result; // toString(), or the display text of the failure
    } rows[] = {
        {"1.2.3.4:80", "1.2.3.4:80"},
        {"[1.2.3.4]:80", "1.2.3.4:80"},
        {"192.168.1.10:8080", "192.168.1.10:8080"},
        {"127.0.0.1:65535", "127.0.0.1:65535"},
        {"127.0.0.1:0", "127.0.0.1:0"},
        {"[1.2.3.4", "Invalid argument: Malformed IPv6 address"},
        {"1.2.3.4", "Invalid argument: Missing port number"},
        {"[1.2.3.4]80", "Invalid argument: Missing port number"},
        {"1.2.3.4:", "Service not found"},
        {"1.2.3.4:65536", "Service not found: 65536"},
        {"1.2.3.4:no-such-service-here", "Service not found: no-such-service-here"},
        {"1.2.3.4:80:81", "Service not found: 80:81"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        try
        {
            SocketAddress sa(row.text);
            EXPECT_EQ(row.result, sa.toString());
        }
        catch (const Kivo::Exception& exc)
        {
            EXPECT_EQ(row.result, exc.displayText());
        }
    }
    // Empty text breaks a precondition and is not treated as malformed input.
    EXPECT_THROW(SocketAddress(std::string()), AssertionViolationException);
}

TEST(SocketAddress, TakesPortsFromTheServiceDatabase)
{
    // The port numbers of these two are fixed by their protocols; the
    // service database of every Debian system lists them.
    EXPECT_EQ(80, SocketAddress("127.0.0.1", "http").port());
    EXPECT_EQ(21, SocketAddress("127.0.0.1:ftp").port());
    EXPECT_EQ(65535, SocketAddress("127.0.0.1", "65535").port());
}

TEST(SocketAddress, ServiceErrorComesBeforeHostError)
{
    // Both parts are wrong here, and the service is the one reported. The last check shows that
    // the same host does fail once the port is good.
    EXPECT_THROW(SocketAddress("host.invalid", "no-such-service-here"), ServiceNotFoundException);
    EXPECT_EQ("Service not found: no-such-service-here", failureOf("host.invalid:no-such-service-here"));
    EXPECT_THROW(SocketAddress("host.invalid", 80), HostNotFoundException);
}

TEST(SocketAddress, HoldsHostAndPortInNetworkOrder)
{
    SocketAddress sa(IPAddress("192.168.1.10"), 8080);
    EXPECT_EQ("192.168.1.10", sa.host().toString());
    EXPECT_EQ(8080, sa.port());
    EXPECT_EQ(AF_INET, sa.af());
    EXPECT_EQ(IPAddress::IPv4, sa.family());
    ASSERT_EQ(int(sizeof(sockaddr_in)), sa.length());
    const sockaddr_in* sin = reinterpret_cast<const sockaddr_in*>(sa.addr());
    EXPECT_EQ(htons(8080), sin->sin_port);
    // The four bytes are C0, A8, 01 and 0A, that is 192, 168, 1 and 10. Port and address must both
    // lie in network byte order, since the platform reads this structure directly.
    EXPECT_EQ(htonl(0xC0A8010A), sin->sin_addr.s_addr);

    SocketAddress copy(sa.addr(), sa.length());
    EXPECT_EQ("192.168.1.10:8080", copy.toString());
    EXPECT_EQ("0.0.0.0:0", SocketAddress().toString());
    EXPECT_EQ("127.0.0.1:7", SocketAddress("localhost", 7).toString());
    try
    {
        // Eight bytes are fewer than a sockaddr_in holds, so the length has to be refused.
        SocketAddress bad(sa.addr(), 8);
        ADD_FAILURE();
    }
    catch (const InvalidArgumentException& exc)
    {
        EXPECT_EQ("Invalid address length passed to SocketAddress()", exc.message());
    }
}

TEST(SocketAddress, OrdersByHostThenPort)
{
    // The port decides only between equal hosts: a comes before b although its port is higher, and
    // before d because 2000 is less than 2001.
    SocketAddress a("1.1.1.1", 2000), b("2.2.2.2", 1000), c("1.1.1.1", 2000), d("1.1.1.1", 2001);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(a < c);
    EXPECT_FALSE(c < a);
    EXPECT_TRUE(a < d);

    std::map<SocketAddress, int> byEndpoint;
    byEndpoint[a] = 1;
    byEndpoint[b] = 2;
    byEndpoint[c] = 3;
    // c equals a as a key, so its assignment replaced the value 1 with 3 instead of adding an
    // entry.
    EXPECT_EQ(2u, byEndpoint.size());
    EXPECT_EQ(3, byEndpoint[SocketAddress("1.1.1.1:2000")]);
}

TEST(SocketAddress, EveryStartUpReferenceIsGivenBack)
{
    int before = networkReferenceCount();
    {
        IPAddress ip("10.0.0.1");
        SocketAddress sa(ip, 1);
        SocketAddress copy(sa);
        IPAddress host = copy.host();
        EXPECT_GT(networkReferenceCount(), before);
        // A constructor that throws has to give back its references as well; the count after the
        // block would show one that stayed.
        EXPECT_THROW(SocketAddress("1.2.3.4"), InvalidArgumentException);
    }
    EXPECT_EQ(before, networkReferenceCount());
}
