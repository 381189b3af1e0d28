/*
 * Gives tests a fixture that plays the service side of a fake client library: a test starts an
 * operation through the backend, takes the reference from the recorded call and queues a typed
 * reply on it. The reply reaches the callback only when DNSServiceProcessResult runs, so results
 * have to be awaited. The derived fixture adds start-up and shutdown of the backend around the
 * same checks.
 */
#ifndef KIVO_DNSSD_BACKEND_TESTS_FAKELIBRARYTEST_H
#define KIVO_DNSSD_BACKEND_TESTS_FAKELIBRARYTEST_H

#include "fakednssd.h"
#include "kivo/dnssd/backend/dnssdbackend.h"
#include "kivo/dnssd/backend/dnssdclient.h"
#include "kivo/testsupport/waituntil.h"

#include <gtest/gtest.h>

#include <string>

namespace Kivo
{
namespace Test
{

// Points the backend at the scripted client library and checks afterwards
// that every reference the test opened was freed exactly once.
class FakeLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kivo::DNSSD::Bonjour::DNSSDClient::setLibraryName(FAKE_DNSSD_LIBRARY);
        // Clears calls and counters left by the previous test but not open references, so one
        // leaked earlier in the same process fails the check in TearDown here as well.
        FakeDNSSD::reset();
    }

    void TearDown() override
    {
        EXPECT_EQ(0, FakeDNSSD::openRefs());
        EXPECT_EQ(0, FakeDNSSD::badDeallocations());
    }

    static bool eventually(const std::function<bool()>& condition) { return waitUntil(condition); }

    // Replies of each kind, delivered through the operation's callback.
    static void replyRegister(DNSServiceRef ref, DNSServiceErrorType err, const std::string& name,
                              const std::string& type, const std::string& domain)
    {
        // Captures by copy, because the lambda runs later, when the caller's strings may be gone.
        // The pointers handed to the callback are valid only while it runs, and the cast must
        // match the function that opened the reference.
        FakeDNSSD::queueReply(ref,
                              [=](DNSServiceRef r, void* cb, void* ctx)
                              {
                                  reinterpret_cast<DNSServiceRegisterReply>(cb)(
                                      r, 0x2, err, name.c_str(), type.c_str(), domain.c_str(), ctx);
                              });
    }

    static void replyBrowse(DNSServiceRef ref, DNSServiceFlags flags, std::uint32_t intf,
                            DNSServiceErrorType err, const std::string& name, const std::string& type,
                            const std::string& domain)
    {
        FakeDNSSD::queueReply(ref,
                              [=](DNSServiceRef r, void* cb, void* ctx)
                              {
                                  reinterpret_cast<DNSServiceBrowseReply>(cb)(
                                      r, flags, intf, err, name.c_str(), type.c_str(), domain.c_str(), ctx);
                              });
    }

    static void replyResolve(DNSServiceRef ref, DNSServiceFlags flags, std::uint32_t intf,
                             DNSServiceErrorType err, const std::string& fullName, const std::string& host,
                             std::uint16_t networkPort, const std::string& txt)
    {
        FakeDNSSD::queueReply(ref,
                              [=](DNSServiceRef r, void* cb, void* ctx)
                              {
                                  // The port is passed on unchanged, so the test supplies it in
                                  // network byte order. The TXT data goes as pointer and size and
                                  // may hold zero bytes.
                                  reinterpret_cast<DNSServiceResolveReply>(cb)(
                                      r, flags, intf, err, fullName.c_str(), host.c_str(), networkPort,
                                      static_cast<std::uint16_t>(txt.size()),
                                      reinterpret_cast<const unsigned char*>(txt.data()), ctx);
                              });
    }

    static void replyDomain(DNSServiceRef ref, DNSServiceFlags flags, std::uint32_t intf,
                            DNSServiceErrorType err, const std::string& domain)
    {
        FakeDNSSD::queueReply(
            ref, [=](DNSServiceRef r, void* cb, void* ctx)
            { reinterpret_cast<DNSServiceDomainEnumReply>(cb)(r, flags, intf, err, domain.c_str(), ctx); });
    }
};

// The same, with the backend made known to DNSSDResponder.
class BackendTest : public FakeLibraryTest
{
protected:
    void SetUp() override
    {
        // Selects the fake library before the backend is initialised.
        FakeLibraryTest::SetUp();
        Kivo::DNSSD::initializeDNSSD();
    }

    void TearDown() override
    {
        // Shuts the backend down first, so references it frees while stopping are counted before
        // the base class checks.
        Kivo::DNSSD::uninitializeDNSSD();
        FakeLibraryTest::TearDown();
    }
};

} // namespace Test
} // namespace Kivo

#endif
