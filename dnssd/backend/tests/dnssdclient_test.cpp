/*
 * Tests the layer in front of the DNS-SD client library, which is loaded by name at run time. With
 * a name that cannot be loaded, the functions must give fixed failure results; with the fake
 * library they must pass calls through. The last test covers how the default name is chosen.
 */
#include "fakelibrarytest.h"
#include "kivo/dnssd/backend/dnssdclient.h"

#include <cstdlib>

using namespace Kivo::DNSSD::Bonjour;

namespace
{

// Needed only as a valid callback argument; no test here processes a reply.
void ignoreBrowse(DNSServiceRef, DNSServiceFlags, std::uint32_t, DNSServiceErrorType, const char*,
                  const char*, const char*, void*)
{
}

class DNSSDClientTest : public Kivo::Test::FakeLibraryTest
{
};

} // namespace

TEST_F(DNSSDClientTest, MissingLibraryGivesTheStandInResults)
{
    DNSSDClient::setLibraryName("libkivo-no-such-dnssd-library.so");
    EXPECT_FALSE(DNSSDClient::isAvailable());

    DNSServiceRef ref = nullptr;
    EXPECT_EQ(DNSSDClient::SERVICE_NOT_RUNNING,
              DNSServiceBrowse(&ref, 0, 0, "_x._tcp", nullptr, ignoreBrowse, nullptr));
    EXPECT_EQ(nullptr, ref);
    EXPECT_EQ(DNSSDClient::SERVICE_NOT_RUNNING, DNSServiceProcessResult(ref));
    EXPECT_EQ(-1, DNSServiceRefSockFD(ref));
    // Freeing the null reference must be harmless without a library.
    DNSServiceRefDeallocate(ref);

    TXTRecordRef txt;
    char buffer[8];
    TXTRecordCreate(&txt, sizeof(buffer), buffer);
    EXPECT_EQ(DNSSDClient::SERVICE_NOT_RUNNING, TXTRecordSetValue(&txt, "a", 0, nullptr));
    EXPECT_EQ(0, TXTRecordGetLength(&txt));
    EXPECT_EQ(nullptr, TXTRecordGetBytesPtr(&txt));
    EXPECT_EQ(0, TXTRecordGetCount(1, "\0"));
    TXTRecordDeallocate(&txt);
    // Shows that none of the calls above reached the fake library.
    EXPECT_TRUE(FakeDNSSD::calls().empty());
}

TEST_F(DNSSDClientTest, LoadsTheNamedLibraryAndCallsThrough)
{
    EXPECT_EQ(FAKE_DNSSD_LIBRARY, DNSSDClient::libraryName());
    EXPECT_TRUE(DNSSDClient::isAvailable());

    DNSServiceRef ref = nullptr;
    // A fatal check, since the calls below need a valid reference.
    ASSERT_EQ(0, DNSServiceBrowse(&ref, 0, 3, "_x._tcp", nullptr, ignoreBrowse, nullptr));
    EXPECT_GE(DNSServiceRefSockFD(ref), 0);
    EXPECT_EQ(3u, FakeDNSSD::lastCall().interfaceIndex);
    DNSServiceRefDeallocate(ref);
}

TEST_F(DNSSDClientTest, DefaultNameComesFromTheEnvironment)
{
    // The value is copied because the pointer from getenv may not survive the changes below.
    // Afterwards the pointer only tells whether the variable was set, so an unset one ends up
    // unset again.
    const char* saved = std::getenv("KIVO_DNSSD_LIBRARY");
    std::string savedValue = saved ? saved : "";
    ::unsetenv("KIVO_DNSSD_LIBRARY");
    EXPECT_EQ("libdns_sd.so.1", DNSSDClient::defaultLibraryName());
    ::setenv("KIVO_DNSSD_LIBRARY", "/opt/other/libdns_sd.so", 1);
    EXPECT_EQ("/opt/other/libdns_sd.so", DNSSDClient::defaultLibraryName());
    if (saved)
        ::setenv("KIVO_DNSSD_LIBRARY", savedValue.c_str(), 1);
    else
        ::unsetenv("KIVO_DNSSD_LIBRARY");
}
