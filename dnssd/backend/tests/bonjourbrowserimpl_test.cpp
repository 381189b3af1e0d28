/*
 * Checks the browser against a fake client library, comparing what it asks of the library and
 * which events it raises. Most tests start an operation, hand the reply straight to the browser's
 * handler on the test thread and compare the text lines an EventRecorder made of the events. The
 * later fixtures use a responder with a running loop instead: replies are queued at the fake
 * library and the test waits for the events. The last one covers a library that has no address
 * look-up.
 */
#include "eventrecorder.h"
#include "fakelibrarytest.h"
#include "kivo/dnssd/backend/bonjourbrowserimpl.h"
#include "kivo/dnssd/backend/dnssdbackend.h"
#include "kivo/dnssd/backend/eventloop.h"
#include "kivo/dnssd/dnssdexception.h"
#include "kivo/dnssd/dnssdresponder.h"
#include "kivo/errorhandler.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <functional>

using namespace Kivo::DNSSD;
using namespace Kivo::DNSSD::Bonjour;
using Kivo::Net::NameValueCollection;

namespace
{

// Reaches the protected TXT reader.
struct TXTReader : BonjourBrowserImpl
{
    using BonjourBrowserImpl::parseTXTRecord;
};

// A browser over a loop that does not run: replies are handed to the
// handlers directly, on the test thread; the loop frees the references when
// it goes.
class BonjourBrowserTest : public Kivo::Test::FakeLibraryTest
{
protected:
    // The browser keeps to the loop it is given, so the loop is made first, and the recorder is
    // attached before a test can cause an event.
    void SetUp() override
    {
        FakeLibraryTest::SetUp();
        pLoop.reset(new EventLoop);
        pBrowser.reset(new BonjourBrowserImpl(*pLoop));
        recorder.watch(*pBrowser);
    }

    // Takes things down in reverse: the browser before the loop it was built on, and the loop
    // before the base fixture, because the loop's shutdown still calls DNSServiceRefDeallocate for
    // the references left open.
    void TearDown() override
    {
        pBrowser.reset();
        pLoop.reset();
        FakeLibraryTest::TearDown();
    }

    // A browse handle carries the library's reference, which the handlers expect as their first
    // argument. Cancelling makes the handle null, so a test that needs the reference afterwards
    // has to read it beforehand.
    static DNSServiceRef ref(const BrowseHandle& h) { return h.cast<DNSServiceRef>(); }

    std::unique_ptr<EventLoop> pLoop;
    std::unique_ptr<BonjourBrowserImpl> pBrowser;
    Kivo::Test::EventRecorder recorder;
};

} // namespace

// Runs each kind of start once and compares the function, flags and interface the fake library
// noted for it. The browse case passes 0xFF as options and expects flags 0, so browse options must
// not reach the library. Both domain enumerations use one library function and differ only in the
// flag, 0x40 or 0x80.
TEST_F(BonjourBrowserTest, StartArgumentsReachTheLibrary)
{
    // Interface 5 belongs to the service: a resolve with options 0 must hand it on, while
    // RESOLVE_ANY_INTERFACE must replace it with 0.
    Service service(5, "Web", "_http._tcp.", "local.");
    const struct
    {
        std::function<void(BonjourBrowserImpl&)> start;
        const char* function;
        DNSServiceFlags flags;
        std::uint32_t interfaceIndex;
    } cases[] = {
        {[](BonjourBrowserImpl& b) { b.browse("_http._tcp", "", 0xFF, 2); }, "DNSServiceBrowse", 0, 2},
        {[&](BonjourBrowserImpl& b) { b.resolve(service, DNSSDBrowser::RESOLVE_ANY_INTERFACE); },
         "DNSServiceResolve", 0, 0},
        {[&](BonjourBrowserImpl& b) { b.resolve(service, 0); }, "DNSServiceResolve", 0, 5},
        {[](BonjourBrowserImpl& b) { b.enumerateBrowseDomains(3); }, "DNSServiceEnumerateDomains", 0x40, 3},
        {[](BonjourBrowserImpl& b) { b.enumerateRegistrationDomains(0); }, "DNSServiceEnumerateDomains", 0x80,
         0},
        {[](BonjourBrowserImpl& b) {
             // Two options combine into one flag word. FORCE_MULTICAST alone gives 0x400 in the
             // resolveHost case below, so LONG_LIVED_QUERY accounts for the other 0x100 of 0x500.
             b.queryRecord("n.local.", 16, 1, DNSSDBrowser::FORCE_MULTICAST | DNSSDBrowser::LONG_LIVED_QUERY,
                           4);
         },
         "DNSServiceQueryRecord", 0x500, 4},
        {[](BonjourBrowserImpl& b) { b.queryRecord("n.local.", 16, 1, 0, 0); }, "DNSServiceQueryRecord", 0,
         0},
        {[](BonjourBrowserImpl& b) { b.resolveHost("h.local.", DNSSDBrowser::FORCE_MULTICAST, 1); },
         "DNSServiceGetAddrInfo", 0x400, 1},
    };
    for (const auto& c : cases)
    {
        c.start(*pBrowser);
        FakeDNSSD::Call call = FakeDNSSD::lastCall();
        EXPECT_EQ(c.function, call.function);
        EXPECT_EQ(c.flags, call.flags) << c.function;
        EXPECT_EQ(c.interfaceIndex, call.interfaceIndex) << c.function;
    }

    // An empty domain has to arrive as a null pointer, which the fake notes as "<null>", so that
    // the library picks its default; a domain that was given arrives unchanged.
    pBrowser->browse("_http._tcp", "", 0, 0);
    EXPECT_EQ("<null>", FakeDNSSD::lastCall().domain);
    pBrowser->browse("_http._tcp", "example.com.", 0, 0);
    EXPECT_EQ("example.com.", FakeDNSSD::lastCall().domain);
    pBrowser->resolve(service, 0);
    FakeDNSSD::Call call = FakeDNSSD::lastCall();
    EXPECT_EQ("Web", call.name);
    EXPECT_EQ("_http._tcp.", call.type);
    EXPECT_EQ("local.", call.domain);
    // Type and class differ from each other and from the 16 and 1 used above, so swapped or fixed
    // arguments would show.
    pBrowser->queryRecord("n.local.", 33, 255, 0, 0);
    EXPECT_EQ(33, FakeDNSSD::lastCall().rrtype);
    EXPECT_EQ(255, FakeDNSSD::lastCall().rrclass);
}

// When the library refuses a start, the caller gets a DNSSDException made of the operation, its
// subject and the text for the error code, with the code itself kept: -65540 while browsing for
// _x._tcp reads "Failed to browse for _x._tcp: Bad parameter".
TEST_F(BonjourBrowserTest, RefusedStartsThrowAndRegisterNothing)
{
    Service service(0, "Web", "_http._tcp.", "local.");
    const struct
    {
        std::function<void(BonjourBrowserImpl&)> start;
        const char* message;
    } cases[] = {
        {[](BonjourBrowserImpl& b) { b.browse("_x._tcp", "", 0, 0); }, "Failed to browse for _x._tcp"},
        {[&](BonjourBrowserImpl& b) { b.resolve(service, 0); }, "Failed to resolve Web"},
        {[](BonjourBrowserImpl& b) { b.enumerateBrowseDomains(0); }, "Failed to enumerate browse domains"},
        {[](BonjourBrowserImpl& b) { b.enumerateRegistrationDomains(0); },
         "Failed to enumerate registration domains"},
        {[](BonjourBrowserImpl& b) { b.queryRecord("n.local.", 1, 1, 0, 0); },
         "Failed to query record n.local."},
        {[](BonjourBrowserImpl& b) { b.resolveHost("h.local.", 0, 0); }, "Failed to resolve host h.local."},
    };
    for (const auto& c : cases)
    {
        // Set anew for each case, since it makes just the next library call fail.
        FakeDNSSD::failNext(-65540);
        try
        {
            c.start(*pBrowser);
            ADD_FAILURE() << "no exception: " << c.message;
        }
        catch (const DNSSDException& exc)
        {
            EXPECT_EQ(std::string(c.message) + ": Bad parameter", exc.message());
            EXPECT_EQ(-65540, exc.code());
        }
    }
    // A refused start must leave no reference behind, as the caller got no handle to cancel it
    // with.
    EXPECT_EQ(0, FakeDNSSD::openRefs());
}

// Bit 0x2 of the reply flags decides between added and removed, and bit 0x1 is passed on as the
// number after "h": 0x3 gives "serviceAdded h 1", 0 gives "serviceRemoved h 0". An error code
// outranks the flags, so the third reply is a failure although 0x2 is set, and its null texts must
// do no harm.
TEST_F(BonjourBrowserTest, BrowseReplies)
{
    BrowseHandle h = pBrowser->browse("_http._tcp", "", 0, 0);
    // run() holds this lock whenever the library calls back, so a test that calls the handlers
    // itself takes it too.
    EventLoop::ScopedLock lock(*pLoop);
    pBrowser->onBrowseReply(ref(h), 0x3, 2, 0, "Web", "_http._tcp.", "local.");
    pBrowser->onBrowseReply(ref(h), 0, 2, 0, "Web", "_http._tcp.", "local.");
    pBrowser->onBrowseReply(ref(h), 0x3, 2, -65540, nullptr, nullptr, nullptr);
    const std::vector<std::string> expected = {
        "serviceAdded h 1 2 Web||_http._tcp.|local.||0",
        "serviceRemoved h 0 2 Web||_http._tcp.|local.||0",
        "browseFailed h 0 2 -65540 Bad parameter",
    };
    EXPECT_EQ(expected, recorder.lines());
    EXPECT_EQ(pBrowser.get(), recorder.lastSender());
    pBrowser->cancel(h);
    EXPECT_TRUE(h.isNull());
}

TEST_F(BonjourBrowserTest, WhatAHandlerThrowsIsReportedAndKeptFromTheLibrary)
{
    // Replies come through callbacks of a C library, which no exception may
    // cross; what a handler throws goes to the error handler instead.
    struct Collector : Kivo::ErrorHandler
    {
        void onException(const Kivo::Exception& exc) override { seen.push_back(exc.displayText()); }
        std::vector<std::string> seen;
    } collector;
    // The error handler is global and the collector a local, so the previous handler is put back
    // before the test ends.
    Kivo::ErrorHandler* pPrevious = Kivo::ErrorHandler::set(&collector);
    struct Thrower
    {
        void onAdded(const void*, const DNSSDBrowser::ServiceEventArgs&)
        {
            throw Kivo::IllegalStateException("handler failed");
        }
    } thrower;
    pBrowser->serviceAdded +=
        Kivo::Delegate<Thrower, const DNSSDBrowser::ServiceEventArgs>(&thrower, &Thrower::onAdded);
    BrowseHandle h = pBrowser->browse("_http._tcp", "", 0, 0);
    // Goes through the library's callback rather than calling onBrowseReply() directly, because
    // the exception has to meet the C boundary it must not cross. The loop is not running, so the
    // test processes the queued reply itself.
    replyBrowse(ref(h), 0x2, 2, 0, "Web", "_http._tcp.", "local.");
    {
        EventLoop::ScopedLock lock(*pLoop);
        DNSServiceProcessResult(ref(h));
    }
    Kivo::ErrorHandler::set(pPrevious);
    EXPECT_EQ(std::vector<std::string>{"Illegal state: handler failed"}, collector.seen);
    pBrowser->cancel(h);
}

// The reply brings only the full name, host, port, interface and TXT record; name, type and domain
// come from the service passed to resolve(). The event therefore shows interface 3 from the reply,
// not the service's 5, and the port 8080 in host byte order although it arrives in network order.
TEST_F(BonjourBrowserTest, ResolveTakesNameTypeAndDomainFromTheRequest)
{
    Service service(5, "Web", "_http._tcp.", "local.");
    BrowseHandle h = pBrowser->resolve(service, DNSSDBrowser::RESOLVE_ANY_INTERFACE);
    // Each item follows its length byte: 1+9, 1+4 and 1+6 make 22 bytes, and the literal's closing
    // zero is the 23rd, an empty item. That one and "=value", which has no key, are dropped. The
    // literal is split after \x04 because the "ba" of "bare" would otherwise be read as more hex
    // digits.
    const std::string txt("\x09txtvers=1\x04"
                          "bare\x06=value",
                          23);
    EventLoop::ScopedLock lock(*pLoop);
    pBrowser->onResolveReply(ref(h), 0, 3, 0, "Web._http._tcp.local.", "host.local.", htons(8080), 23,
                             reinterpret_cast<const unsigned char*>(txt.data()));
    // The resolve has ended: a second reply raises nothing.
    pBrowser->onResolveReply(ref(h), 0, 3, 0, "Web._http._tcp.local.", "host.local.", htons(8080), 0,
                             nullptr);
    const std::vector<std::string> expected = {
        "serviceResolved h 0 3 Web|Web._http._tcp.local.|_http._tcp.|local.|host.local.|8080"};
    EXPECT_EQ(expected, recorder.lines());
    EXPECT_EQ("bare;txtvers=1;", recorder.lastProperties());
}

// An error ends a resolve just as an answer does, so the good reply that follows it raises
// nothing. After a cancel a good reply is ignored as well, but an error reply is still reported:
// the two expected lines come from the two error replies.
TEST_F(BonjourBrowserTest, ResolveErrorsAndCancel)
{
    Service service(0, "Web", "_http._tcp.", "local.");
    BrowseHandle failing = pBrowser->resolve(service, 0);
    BrowseHandle cancelled = pBrowser->resolve(service, 0);
    EventLoop::ScopedLock lock(*pLoop);
    pBrowser->onResolveReply(ref(failing), 0x1, 0, -65538, nullptr, nullptr, 0, 0, nullptr);
    pBrowser->onResolveReply(ref(failing), 0, 0, 0, "f", "h", 0, 0, nullptr);

    // Read before cancel() makes the handle null. The reference itself stays usable, because the
    // loop does not run and frees it only when it goes.
    DNSServiceRef cancelledRef = ref(cancelled);
    pBrowser->cancel(cancelled);
    EXPECT_TRUE(cancelled.isNull());
    pBrowser->onResolveReply(cancelledRef, 0, 0, 0, "f", "h", 0, 0, nullptr);
    pBrowser->onResolveReply(cancelledRef, 0, 0, -65538, nullptr, nullptr, 0, 0, nullptr);

    const std::vector<std::string> expected = {"resolveFailed h 0 0 -65538 No such name",
                                               "resolveFailed h 0 0 -65538 No such name"};
    EXPECT_EQ(expected, recorder.lines());
}

// For domains, bit 0x4 marks the default one: 0x6 is added and default, shown as "default", while
// 0x1 and 0 lack 0x2 and so mean removed. Browse and registration domains have handlers and events
// of their own, so both are taken through added, removed and failed.
TEST_F(BonjourBrowserTest, DomainReplies)
{
    BrowseHandle browseDomains = pBrowser->enumerateBrowseDomains(0);
    BrowseHandle regDomains = pBrowser->enumerateRegistrationDomains(0);
    EventLoop::ScopedLock lock(*pLoop);
    pBrowser->onEnumerateBrowseDomainsReply(ref(browseDomains), 0x6, 1, 0, "local.");
    pBrowser->onEnumerateBrowseDomainsReply(ref(browseDomains), 0x1, 1, 0, "example.com.");
    pBrowser->onEnumerateBrowseDomainsReply(ref(browseDomains), 0, 1, -65563, nullptr);
    pBrowser->onEnumerateRegistrationDomainsReply(ref(regDomains), 0x6, 0, 0, "local.");
    pBrowser->onEnumerateRegistrationDomainsReply(ref(regDomains), 0, 0, 0, "local.");
    pBrowser->onEnumerateRegistrationDomainsReply(ref(regDomains), 0, 0, -65563, nullptr);
    const std::vector<std::string> expected = {
        "browseDomainAdded h 0 1 local. default",
        "browseDomainRemoved h 1 1 example.com. -",
        "browseDomainsFailed h 0 1 -65563 Service not running",
        "registrationDomainAdded h 0 0 local. default",
        "registrationDomainRemoved h 0 0 local. -",
        "registrationDomainsFailed h 0 0 -65563 Service not running",
    };
    EXPECT_EQ(expected, recorder.lines());
}

TEST_F(BonjourBrowserTest, RecordReplies)
{
    BrowseHandle h = pBrowser->queryRecord("n.local.", 16, 1, 0, 0);
    // Split so that "abc", all hex digits, is not drawn into the escape. The data is four bytes,
    // the length 3 and the three letters; the literal's closing zero is not part of it.
    const char rdata[] = "\x03"
                         "abc";
    EventLoop::ScopedLock lock(*pLoop);
    // The record data is compared as raw bytes, because the event's line shows only its size: "16
    // 1 4 120" is type, class, size and time to live.
    pBrowser->onQueryRecordReply(ref(h), 0x3, 2, 0, "n.local.", 16, 1, 4, rdata, 120);
    EXPECT_EQ(std::string(rdata, 4), recorder.lastRecordData());
    pBrowser->onQueryRecordReply(ref(h), 0, 2, 0, "n.local.", 16, 1, 4, rdata, 0);
    pBrowser->onQueryRecordReply(ref(h), 0, 2, -65554, nullptr, 0, 0, 0, nullptr, 0);
    const std::vector<std::string> expected = {
        "recordAdded h 1 2 n.local. 16 1 4 120",
        "recordRemoved h 0 2 n.local. 16 1 4 0",
        "queryFailed h 0 2 -65554 No such record",
    };
    EXPECT_EQ(expected, recorder.lines());
}

TEST_F(BonjourBrowserTest, HostReplies)
{
    struct sockaddr_in v4;
    std::memset(&v4, 0, sizeof(v4));
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(0xC0A80102);
    struct sockaddr_in6 v6;
    std::memset(&v6, 0, sizeof(v6));
    v6.sin6_family = AF_INET6;

    BrowseHandle first = pBrowser->resolveHost("h.local.", 0, 0);
    BrowseHandle second = pBrowser->resolveHost("h.local.", 0, 0);
    BrowseHandle third = pBrowser->resolveHost("h.local.", 0, 0);
    EventLoop::ScopedLock lock(*pLoop);
    pBrowser->onResolveHostReply(ref(first), 0x3, 2, 0, "h.local.", reinterpret_cast<sockaddr*>(&v4), 60);
    pBrowser->onResolveHostReply(ref(second), 0, 2, 0, "h.local.", reinterpret_cast<sockaddr*>(&v6), 60);
    pBrowser->onResolveHostReply(ref(third), 0, 2, -65538, nullptr, nullptr, 0);
    // A resolved host is written as flag, name, address, interface and time to live, so "2 60"
    // ends the line; a failure has the interface right after the flag instead.
    const std::vector<std::string> expected = {
        "hostResolved h 1 h.local. 192.168.1.2 2 60",
        "hostResolved h 0 h.local. 0.0.0.0 2 60",
        "hostResolveFailed h 0 2 -65538 No such name",
    };
    EXPECT_EQ(expected, recorder.lines());
}

// The reader adds to the collection it is given, so "keep" survives. The record holds 29 bytes of
// items and the literal's closing zero: txtvers=1, bare, k= and k=2 are taken, "=value" and the
// empty item are not.
TEST_F(BonjourBrowserTest, TXTRecordItems)
{
    NameValueCollection props;
    props.add("keep", "me");
    const std::string txt("\x09txtvers=1\x04"
                          "bare\x06=value\x02k=\x03"
                          "k=2",
                          30);
    Service::KeySet bare;
    TXTReader::parseTXTRecord(static_cast<Kivo::UInt16>(txt.size()), txt.data(), props, bare);
    std::string all;
    for (const auto& p : props)
        all += p.first + "=" + p.second + ";";
    // In the collection "bare" and "k=" look alike, both with an empty value; the key set is what
    // tells them apart.
    EXPECT_EQ("bare=;k=;k=2;keep=me;txtvers=1;", all);
    // "bare" has no value, "k=" an empty one (RFC 6763 section 6.4).
    EXPECT_EQ(Service::KeySet{"bare"}, bare);

    // A library that reports more items than the record holds, with values
    // outside it, yields only the real items.
    FakeDNSSD::setTXTMisbehaviour(true);
    NameValueCollection bounded;
    TXTReader::parseTXTRecord(static_cast<Kivo::UInt16>(txt.size()), txt.data(), bounded, bare);
    EXPECT_EQ(4u, bounded.size());

    // A null record yields nothing even when a length is given with it.
    NameValueCollection none;
    TXTReader::parseTXTRecord(5, nullptr, none, bare);
    EXPECT_TRUE(none.empty());
}

namespace
{

// Here the loop runs on a thread of its own behind a responder, so events arrive at some later
// time and the tests wait for them with eventually().
class BonjourBrowserLoopTest : public Kivo::Test::BackendTest
{
};

} // namespace

TEST_F(BonjourBrowserLoopTest, RepliesArriveAsEventsOnTheLoopThread)
{
    DNSSDResponder responder;
    Kivo::Test::EventRecorder recorder;
    recorder.watch(responder.browser());
    responder.start();

    BrowseHandle browse = responder.browser().browse("_http._tcp", "", 0, 0);
    replyBrowse(browse.cast<DNSServiceRef>(), 0x2, 0, 0, "Web", "_http._tcp.", "local.");
    ASSERT_TRUE(eventually([&] { return recorder.count() == 1; }));

    BrowseHandle resolve = responder.browser().resolve(Service(0, "Web", "_http._tcp.", "local."), 0);
    // The TXT record is a single zero byte, one empty item, which is how a record without any
    // properties is written.
    replyResolve(resolve.cast<DNSServiceRef>(), 0, 0, 0, "Web._http._tcp.local.", "host.local.", htons(80),
                 std::string(1, '\0'));
    ASSERT_TRUE(eventually([&] { return recorder.count() == 2; }));
    // The resolve ended with its reply; the loop frees its reference.
    ASSERT_TRUE(eventually([] { return FakeDNSSD::deallocations() == 1; }));

    const std::vector<std::string> expected = {
        "serviceAdded h 0 0 Web||_http._tcp.|local.||0",
        "serviceResolved h 0 0 Web|Web._http._tcp.local.|_http._tcp.|local.|host.local.|80"};
    EXPECT_EQ(expected, recorder.lines());
    // A browse goes on after its replies, unlike the resolve, so it has to be cancelled. That is
    // also why just one deallocation was expected above.
    responder.browser().cancel(browse);
    responder.stop();
}

namespace
{

// A client library without address look-ups: hosts are resolved through a
// query for their A record, ended by the first address or error.
class HostRecordQueryTest : public Kivo::Test::BackendTest
{
protected:
    // The library name is set after the base fixture's own set-up, so that nothing done there can
    // replace it.
    void SetUp() override
    {
        BackendTest::SetUp();
        DNSSDClient::setLibraryName(FAKE_DNSSD_LIBRARY_WITHOUT_ADDRINFO);
    }

    static void replyRecord(DNSServiceRef ref, DNSServiceFlags flags, DNSServiceErrorType err,
                            std::uint16_t rrtype, const std::string& rdata)
    {
        // The reply runs later, on the loop's thread, so the lambda copies its values, the record
        // data included. The callback comes as a plain pointer and must be cast to the type the
        // query was started with.
        FakeDNSSD::queueReply(ref,
                              [=](DNSServiceRef r, void* cb, void* ctx)
                              {
                                  reinterpret_cast<DNSServiceQueryRecordReply>(cb)(
                                      r, flags, 2, err, "h.local.", rrtype, 1,
                                      static_cast<std::uint16_t>(rdata.size()), rdata.data(), 120, ctx);
                              });
    }
};

} // namespace

// Each case starts a look-up, checks that it became a query for record type 1 and class 1 with
// FORCE_MULTICAST still sent as 0x400, then queues its replies. In the second case only the last
// of four replies is usable: the "h 1" in the expected line comes from its flags 0x3 and shows
// that the three before it were passed over.
TEST_F(HostRecordQueryTest, HostsResolveThroughTheirAddressRecord)
{
    // Makes sure the library without address look-ups is really in use; otherwise the cases would
    // not test the fallback.
    EXPECT_FALSE(DNSSDClient::providesAddressInfo());
    struct Reply
    {
        DNSServiceFlags flags;
        DNSServiceErrorType error;
        std::uint16_t rrtype;
        std::string rdata;
    };
    const std::string v4("\xC0\xA8\x01\x02", 4);
    const struct
    {
        std::vector<Reply> replies;
        std::string expected;
    } cases[] = {
        {{{0x2, 0, 1, v4}}, "hostResolved h 0 h.local. 192.168.1.2 2 120"},
        // A record going away, one of the wrong size or type resolve nothing.
        {{{0, 0, 1, v4}, {0x2, 0, 1, "\x01\x02"}, {0x2, 0, 28, std::string(16, '\x01')}, {0x3, 0, 1, v4}},
         "hostResolved h 1 h.local. 192.168.1.2 2 120"},
        {{{0x2, -65538, 1, ""}}, "hostResolveFailed h 0 2 -65538 No such name"},
    };
    DNSSDResponder responder;
    Kivo::Test::EventRecorder recorder;
    recorder.watch(responder.browser());
    responder.start();
    for (const auto& c : cases)
    {
        // The recorder and the fake library keep counting across the cases, so each case measures
        // from where the one before it stopped.
        const std::size_t before = recorder.count();
        const int freed = FakeDNSSD::deallocations();
        BrowseHandle handle = responder.browser().resolveHost("h.local.", DNSSDBrowser::FORCE_MULTICAST, 2);
        const FakeDNSSD::Call call = FakeDNSSD::lastCall();
        EXPECT_EQ("DNSServiceQueryRecord", call.function);
        EXPECT_EQ("h.local.", call.name);
        EXPECT_EQ(0x400u, call.flags);
        EXPECT_EQ(2u, call.interfaceIndex);
        EXPECT_EQ(1, call.rrtype);
        EXPECT_EQ(1, call.rrclass);
        // The handle must carry the query's own reference, as the caller would cancel the look-up
        // through it.
        EXPECT_EQ(call.ref, handle.cast<DNSServiceRef>());
        for (const Reply& r : c.replies)
            replyRecord(call.ref, r.flags, r.error, r.rrtype, r.rdata);
        ASSERT_TRUE(eventually([&] { return recorder.count() == before + 1; })) << c.expected;
        // The query ends with its answer.
        ASSERT_TRUE(eventually([&] { return FakeDNSSD::deallocations() == freed + 1; })) << c.expected;
        EXPECT_EQ(c.expected, recorder.lines().back());
    }
    responder.stop();
}
