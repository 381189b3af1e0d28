#include "kivo/net/dns.h"
#include "kivo/net/netexception.h"
#include "kivo/net/networkinitializer.h"

#include <gtest/gtest.h>

#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>

using namespace Kivo;
using namespace Kivo::Net;

// The codes for an unknown name share one exception type, and the others carry a text or, without
// one, the bare number, as -10 for EAI_MEMORY. The exception's own code stays 0 in all rows.
TEST(DNS, MapsResolverErrors)
{
    const struct
    {
        int code;
        const char* displayText;
        bool hostNotFound;
    } rows[] = {
        {EAI_NONAME, "Host not found: example", true},
        {EAI_NODATA, "Host not found: example", true},
        {EAI_AGAIN, "DNS error: Temporary DNS error while resolving: example", false},
        {EAI_FAIL, "DNS error: Non recoverable DNS error while resolving: example", false},
        {EAI_MEMORY, "DNS error: EAI: -10", false},
    };
    for (const auto& row : rows)
    {
        try
        {
            DNS::error(row.code, "example");
        }
        catch (const DNSException& exc)
        {
            EXPECT_EQ(row.displayText, exc.displayText());
            EXPECT_EQ(row.hostNotFound, dynamic_cast<const HostNotFoundException*>(&exc) != nullptr);
            EXPECT_EQ(0, exc.code());
        }
    }
}

TEST(DNS, ResolvesLocalNames)
{
    HostEntry entry = DNS::hostByName("localhost");
    ASSERT_FALSE(entry.addresses().empty());
    EXPECT_EQ("127.0.0.1", entry.addresses().front().toString());
    EXPECT_FALSE(entry.name().empty());
    EXPECT_EQ("127.0.0.1", DNS::resolveOne("localhost").toString());

    // The "invalid" top-level domain is reserved, so this name cannot exist.
    EXPECT_THROW(DNS::hostByName("no-such-host.invalid"), HostNotFoundException);
    EXPECT_FALSE(DNS::hostName().empty());
    EXPECT_EQ(DNS::hostByName(DNS::hostName()).name(), DNS::thisHost().name());
}

TEST(DNS, ReverseLookUpNeverAnswersWithTheAddressText)
{
    // 192.0.2.0/24 is reserved for documentation and has no reverse records.
    try
    {
        DNS::hostByAddress(IPAddress("192.0.2.1"));
        ADD_FAILURE() << "found a name";
    }
    catch (const DNSException& exc)
    {
        // Without a resolver the look-up may fail temporarily instead.
        if (dynamic_cast<const HostNotFoundException*>(&exc))
        {
            // The message names the address that was asked for.
            EXPECT_EQ("192.0.2.1", exc.message());
        }
    }
    // The text form of an address takes the reverse path.
    HostEntry entry = DNS::resolve("127.0.0.1");
    EXPECT_FALSE(entry.name().empty());
    // An entry named by its own address would mean that no reverse look-up was made.
    EXPECT_NE("127.0.0.1", entry.name());
}

// The addrinfo list runs first, second, third: an IPv4 address, a skipped IPv6 record that still
// supplies the canonical name, and the same IPv4 address again. So the entry has two equal
// addresses and the name of the middle record.
TEST(HostEntry, BuildsFromResolverRecords)
{
    sockaddr_in a = {}, b = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7F000001);
    b.sin_family = AF_INET6; // skipped
    addrinfo second = {};
    second.ai_addr = reinterpret_cast<sockaddr*>(&b);
    second.ai_addrlen = sizeof(b);
    char canonical[] = "later.example";
    second.ai_canonname = canonical;
    addrinfo third = {};
    third.ai_addr = reinterpret_cast<sockaddr*>(&a);
    third.ai_addrlen = sizeof(a);
    // Copied before the links are set; both records point to the same address, and the third one's
    // null link ends the list.
    addrinfo first = third;
    first.ai_next = &second;
    second.ai_next = &third;

    HostEntry entry(&first);
    EXPECT_EQ("later.example", entry.name());
    ASSERT_EQ(2u, entry.addresses().size()); // not de-duplicated
    EXPECT_EQ("127.0.0.1", entry.addresses()[1].toString());
    EXPECT_TRUE(entry.aliases().empty());

    char name[] = "host.example", alias1[] = "a1", alias2[] = "a2";
    char* aliases[] = {alias1, alias2, nullptr};
    char addr[4] = {10, 0, 0, 1};
    char* addrs[] = {addr, nullptr};
    hostent record = {};
    record.h_name = name;
    record.h_aliases = aliases;
    record.h_addrtype = AF_INET;
    record.h_length = 4;
    record.h_addr_list = addrs;
    HostEntry fromRecord(&record);
    EXPECT_EQ("host.example", fromRecord.name());
    EXPECT_EQ((HostEntry::AliasList{"a1", "a2"}), fromRecord.aliases());
    EXPECT_EQ("10.0.0.1", fromRecord.addresses().at(0).toString());

    // An IPv4 record cannot have 16-byte addresses. It must be refused before the address is read,
    // as only four bytes lie behind it.
    record.h_length = 16;
    EXPECT_THROW(HostEntry bad(&record), InvalidArgumentException);
    // The casts pick the constructor, since a bare nullptr would fit both.
    EXPECT_THROW(HostEntry bad(static_cast<addrinfo*>(nullptr)), NullPointerException);
    EXPECT_THROW(HostEntry bad(static_cast<hostent*>(nullptr)), NullPointerException);

    HostEntry copy;
    copy = fromRecord;
    // The copy trades contents with the first entry, so each must now show the other's name.
    copy.swap(entry);
    EXPECT_EQ("host.example", entry.name());
    EXPECT_EQ("later.example", copy.name());
}

// The count is compared with its value before the calls, as other users may hold references too.
// The look-up that throws must give its reference back as well.
TEST(DNS, CallsHoldAStartUpReferenceOnlyWhileTheyRun)
{
    int before = networkReferenceCount();
    DNS::hostByName("localhost");
    EXPECT_THROW(DNS::resolveOne("no-such-host.invalid"), HostNotFoundException);
    EXPECT_EQ(before, networkReferenceCount());
}
