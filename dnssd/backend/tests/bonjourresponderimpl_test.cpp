/*
 * Tests the responder side of the Bonjour backend against a fake client library that records calls
 * and lets a test queue replies or force an error. A test registers a service through
 * DNSSDResponder and inspects the recorded arguments, or queues replies with replyRegister on the
 * DNSServiceRef taken from the handle and starts the responder so that the events arrive. Outcomes
 * come asynchronously, so these tests wait with eventually before they compare recorded lines. The
 * TXT record builder and the error texts are tested directly, without a responder.
 */
#include "eventrecorder.h"
#include "fakelibrarytest.h"
#include "kivo/dnssd/backend/bonjourbrowserimpl.h"
#include "kivo/dnssd/backend/bonjourresponderimpl.h"
#include "kivo/dnssd/backend/dnssdbackend.h"
#include "kivo/dnssd/dnssdexception.h"
#include "kivo/dnssd/dnssdresponder.h"
#include "kivo/dnssd/record.h"

#include <arpa/inet.h>

#include <functional>

using namespace Kivo::DNSSD;
using namespace Kivo::DNSSD::Bonjour;
using Kivo::Net::NameValueCollection;

namespace
{

// Reaches the protected TXT builder.
struct TXTBuilder : BonjourResponderImpl
{
    using BonjourResponderImpl::createTXTRecord;
};

// length is the final size and must be at least prefix.size(), because the subtraction is unsigned
// and would wrap. A prefix of "k" with length 100 gives "k" and 99 fill characters.
std::string padded(const std::string& prefix, std::size_t length, char fill)
{
    return prefix + std::string(length - prefix.size(), fill);
}

// Runs f and expects E with the message and code.
template <class E> void expectThrow(const std::function<void()>& f, const std::string& message, int code)
{
    // Returning normally is recorded as a failure. An exception of another type leaves this
    // function and is reported by the test framework instead.
    try
    {
        f();
        ADD_FAILURE() << "no exception, expected: " << message;
    }
    catch (const E& exc)
    {
        EXPECT_EQ(message, exc.message());
        EXPECT_EQ(code, exc.code());
    }
}

class BonjourResponderTest : public Kivo::Test::BackendTest
{
};

} // namespace

TEST_F(BonjourResponderTest, InitializationProvidesTheBackend)
{
    {
        // The inner scope ends the responder before the backend is uninitialized below.
        DNSSDResponder responder;
        // The pointer form of dynamic_cast gives null for another browser type, so a mismatch
        // fails the check instead of throwing.
        EXPECT_NE(nullptr, dynamic_cast<BonjourBrowserImpl*>(&responder.browser()));
    }
    uninitializeDNSSD();
    expectThrow<Kivo::IllegalStateException>([] { DNSSDResponder responder; },
                                             "No DNSResponderImplFactory available.", 0);
    // The second call in a row must be harmless: a responder can still be created afterwards.
    initializeDNSSD();
    initializeDNSSD();
    EXPECT_NO_THROW(DNSSDResponder());
}

TEST_F(BonjourResponderTest, TXTRecordBytes)
{
    NameValueCollection empty;
    // No properties still give one zero byte, which is a single string of length zero. The count
    // constructor is needed because a std::string made from the literal "\0" would be empty.
    EXPECT_EQ(std::string(1, '\0'), TXTBuilder::createTXTRecord(empty));

    // "b=" has an empty value, "c" none (RFC 6763 section 6.4): both are
    // written as they are meant.
    NameValueCollection props;
    props.add("a", "1");
    props.add("b", "");
    props.add("c", "");
    // Added last, yet expected first in the record.
    props.add("TxtVers", "1");
    // The upper-case C must match the property c, so bare keys are compared without regard to
    // case.
    Service::KeySet bare{"C"};
    // Each item is a length byte and its text: TxtVers=1 has 7 + 1 + 1 = 9 bytes. The literal is
    // split after the other length bytes because a, b and c are hex digits and would be read as
    // part of the escape.
    EXPECT_EQ(std::string("\x09TxtVers=1\x03"
                          "a=1\x02"
                          "b=\x01"
                          "c"),
              TXTBuilder::createTXTRecord(props, bare));

    // Size limits: a name and a value share 254 bytes, a bare name may have 255.
    const struct
    {
        std::size_t nameLength;
        std::size_t valueLength;
        bool bare;
        bool accepted;
    } sizes[] = {{100, 154, false, true}, {100, 155, false, false}, {254, 0, false, true},
                 {255, 0, false, false},  {255, 0, true, true},     {256, 0, true, false}};
    // A name of 100 and a value of 154 make an item of 100 + 1 + 154 = 255 bytes, the most that
    // one length byte can count; a value of 155 would need 256. A bare name has no equals sign,
    // which is why 255 fits only there.
    for (const auto& c : sizes)
    {
        NameValueCollection one;
        const std::string name = padded("k", c.nameLength, 'n');
        one.add(name, std::string(c.valueLength, 'v'));
        // An empty value alone still gets its equals sign; only a name in this set is written
        // without one.
        const Service::KeySet bareKeys = c.bare ? Service::KeySet{name} : Service::KeySet();
        // The expected size counts the length byte and, unless the name is bare, the equals sign:
        // 100 + 1 + (154 + 1) = 256, and for the bare name 255 + 1 = 256 as well.
        if (c.accepted)
            EXPECT_EQ(c.nameLength + 1 + (c.bare ? 0 : c.valueLength + 1),
                      TXTBuilder::createTXTRecord(one, bareKeys).size());
        else
            expectThrow<Kivo::InvalidArgumentException>(
                [&] { TXTBuilder::createTXTRecord(one, bareKeys); },
                "Property too large: size of key and value together must not exceed 254 bytes", 0);
    }
}

TEST_F(BonjourResponderTest, TXTRecordTotalAndNameChecks)
{
    NameValueCollection props;
    // The number and the underscore keep the names distinct after padding. Each property takes 1 +
    // 100 + 1 + 154 = 256 bytes, so 255 of them make 65280.
    for (int i = 0; i < 255; ++i)
        props.add(padded("p" + std::to_string(i) + "_", 100, 'n'), std::string(154, 'v'));
    EXPECT_EQ(65280u, TXTBuilder::createTXTRecord(props).size());
    // One more property brings the total to 65536, a single byte over the limit.
    props.add(padded("p255_", 100, 'n'), std::string(154, 'v'));
    expectThrow<Kivo::InvalidArgumentException>(
        [&] { TXTBuilder::createTXTRecord(props); },
        "Too many properties: maximum TXT record size of 65535 bytes exceeded", 0);

    NameValueCollection emptyName;
    emptyName.add("", "x");
    expectThrow<Kivo::InvalidArgumentException>([&] { TXTBuilder::createTXTRecord(emptyName); },
                                                "Empty property name is not allowed", 0);

    // A property the client library refuses is reported, not silently dropped.
    NameValueCollection refused;
    // The first equals sign ends the name in a TXT item, so a name that contains one could not be
    // read back.
    refused.add("a=b", "1");
    expectThrow<Kivo::InvalidArgumentException>([&] { TXTBuilder::createTXTRecord(refused); },
                                                "Invalid property name: a=b", 0);

    // A library that claims a longer record than the buffer it was given.
    FakeDNSSD::setTXTMisbehaviour(true);
    NameValueCollection one;
    one.add("k", "v");
    // The result must hold just the four bytes written, the length 3 and k=v, whatever length the
    // library claims.
    EXPECT_EQ(std::string("\x03k=v"), TXTBuilder::createTXTRecord(one));
}

TEST_F(BonjourResponderTest, ErrorTexts)
{
    // The last three rows expect the general text, so 0 and positive codes must be accepted too.
    const struct
    {
        int code;
        const char* text;
    } cases[] = {{-65563, "Service not running"},
                 {-65548, "Name conflict"},
                 {-65537, "Unknown"},
                 {-65567, "Polling mode"},
                 {-65551, "Client library incompatible with daemon"},
                 {-65546, "Error"},
                 {0, "Error"},
                 {1, "Error"}};
    for (const auto& c : cases)
        EXPECT_STREQ(c.text, BonjourResponderImpl::describeError(c.code)) << c.code;
}

TEST_F(BonjourResponderTest, RegistrationArguments)
{
    DNSSDResponder responder;
    const struct
    {
        int options;
        std::uint32_t interfaceIndex;
        DNSServiceFlags flags;
    } cases[] = {
        {0, 7, 0},
        {DNSSDResponder::REGISTER_LOCAL_ONLY, 0xFFFFFFFFu, 0},
        {DNSSDResponder::REGISTER_NO_AUTO_RENAME | DNSSDResponder::REGISTER_NOT_BROWSABLE, 7, 0x2008},
    };
    // Local only replaces the service's own interface 7 with 0xFFFFFFFF and adds no flag. The last
    // row gives two options at once and expects two bits, 0x2000 and 0x8, in one value.
    for (const auto& c : cases)
    {
        // Name, domain and host are empty here. The library must get null pointers for them, which
        // the fake records as <null>.
        Service service(7, "", "", "_http._tcp", "", "", 8080, NameValueCollection());
        ServiceHandle handle = responder.registerService(service, c.options);
        FakeDNSSD::Call call = FakeDNSSD::lastCall();
        EXPECT_EQ(c.interfaceIndex, call.interfaceIndex);
        EXPECT_EQ(c.flags, call.flags);
        // The handle carries the library's own reference, which is why other tests can cast it and
        // pass it to replyRegister.
        EXPECT_EQ(handle.cast<DNSServiceRef>(), call.ref);
        EXPECT_EQ("<null>", call.name);
        EXPECT_EQ("<null>", call.domain);
        EXPECT_EQ("<null>", call.host);
        EXPECT_EQ("_http._tcp", call.type);
        // The port is passed in network byte order: 8080 is 0x1F90, stored as the bytes 1F 90.
        EXPECT_EQ(htons(8080), call.port);
        EXPECT_EQ(std::string(1, '\0'), call.data);
        responder.unregisterService(handle);
        // Unregistering clears the caller's handle, so it cannot be mistaken for a live one.
        EXPECT_TRUE(handle.isNull());
    }

    // Values that are set must arrive unchanged, trailing dots included.
    Service named(0, "Printer", "", "_ipp._tcp", "example.com.", "host.example.com.", 631);
    responder.registerService(named, 0);
    FakeDNSSD::Call call = FakeDNSSD::lastCall();
    EXPECT_EQ("Printer", call.name);
    EXPECT_EQ("example.com.", call.domain);
    EXPECT_EQ("host.example.com.", call.host);
}

TEST_F(BonjourResponderTest, RegistrationOutcomesAreEventsOfTheResponder)
{
    DNSSDResponder responder;
    Kivo::Test::EventRecorder recorder;
    recorder.watch(responder);
    ServiceHandle handle = responder.registerService(Service("_http._tcp", 80, NameValueCollection()), 0);
    DNSServiceRef ref = handle.cast<DNSServiceRef>();
    // Both replies are queued before start, so the loop finds them waiting and reports them in
    // this order. The reference must stay in use after the failure, or the second reply would be
    // lost.
    replyRegister(ref, -65548, "Web", "_http._tcp.", "local.");
    replyRegister(ref, 0, "Web (2)", "_http._tcp.", "local.");
    responder.start();

    ASSERT_TRUE(eventually([&] { return recorder.count() == 2; }));
    const std::vector<std::string> expected = {"registrationFailed Web|_http._tcp. -65548 Name conflict",
                                               "registered Web (2)|_http._tcp.|local."};
    EXPECT_EQ(expected, recorder.lines());
    // Handlers get a sender other than the responder, so they must not cast it to DNSSDResponder.
    EXPECT_NE(static_cast<const void*>(&responder), recorder.lastSender());
    responder.stop();
    // A repeated stop must be harmless.
    responder.stop();
}

TEST_F(BonjourResponderTest, HandlerExceptionEndsOnlyThatNotification)
{
    struct Thrower
    {
        int calls = 0;
        void onRegistered(const void*, const DNSSDResponder::ServiceEventArgs&)
        {
            ++calls;
            throw Kivo::RuntimeException("handler failed");
        }
    } thrower;
    DNSSDResponder responder;
    // Subscribed before the recorder, so the exception cuts off the notification of A before the
    // recorder is reached.
    responder.serviceRegistered +=
        Kivo::Delegate<Thrower, const DNSSDResponder::ServiceEventArgs>(&thrower, &Thrower::onRegistered);
    Kivo::Test::EventRecorder recorder;
    recorder.watch(responder);

    ServiceHandle handle = responder.registerService(Service("_http._tcp", 80, NameValueCollection()), 0);
    replyRegister(handle.cast<DNSServiceRef>(), 0, "A", "_http._tcp.", "local.");
    replyRegister(handle.cast<DNSServiceRef>(), -65548, "B", "_http._tcp.", "local.");
    responder.start();
    // Only one line is expected: A was lost to the recorder with the exception, while B shows that
    // the loop goes on afterwards.
    ASSERT_TRUE(eventually([&] { return recorder.count() == 1; }));
    EXPECT_EQ(1, thrower.calls);
    EXPECT_EQ("registrationFailed B|_http._tcp. -65548 Name conflict", recorder.lines()[0]);
}

TEST_F(BonjourResponderTest, ExtraRecords)
{
    DNSSDResponder responder;
    ServiceHandle service = responder.registerService(Service("_http._tcp", 80, NameValueCollection()), 0);
    // Five bytes: the length 4 and its text. The literal is split because d and a are hex digits
    // and would extend the escape.
    const char data[] = "\x04"
                        "data";
    Record record("Web._http._tcp.local.", 16, 5, data, 120);

    RecordHandle handle = responder.addRecord(service, record);
    FakeDNSSD::Call call = FakeDNSSD::lastCall();
    EXPECT_EQ("DNSServiceAddRecord", call.function);
    EXPECT_EQ(16, call.rrtype);
    EXPECT_EQ(std::string(data, 5), call.data);
    EXPECT_EQ(120u, call.ttl);

    responder.updateRecord(service, handle, Record("Web._http._tcp.local.", 16, 2, "\x01x", 60));
    EXPECT_EQ(std::string("\x01x"), FakeDNSSD::lastCall().data);

    // A successful removal clears handle, so the copy keeps the value for the comparison and for
    // the last update.
    RecordHandle kept = handle;
    // The error applies to one library call. The failed removal must leave the handle as it was,
    // so that the same call can be repeated and succeed.
    FakeDNSSD::failNext(-65541);
    expectThrow<DNSSDException>([&] { responder.removeRecord(service, handle); },
                                "Failed to remove record: Bad reference", -65541);
    EXPECT_EQ(kept, handle);
    responder.removeRecord(service, handle);
    EXPECT_TRUE(handle.isNull());

    FakeDNSSD::failNext(-65540);
    expectThrow<DNSSDException>([&] { responder.addRecord(service, record); },
                                "Failed to add record Web._http._tcp.local.: Bad parameter", -65540);
    FakeDNSSD::failNext(-65540);
    expectThrow<DNSSDException>([&] { responder.updateRecord(service, kept, record); },
                                "Failed to update record Web._http._tcp.local.: Bad parameter", -65540);
}

TEST_F(BonjourResponderTest, RefusedRegistrationRegistersNothing)
{
    DNSSDResponder responder;
    FakeDNSSD::failNext(-65548);
    expectThrow<DNSSDException>(
        [&] { responder.registerService(Service("_http._tcp", 80, NameValueCollection()), 0); },
        "Failed to register _http._tcp: Name conflict", -65548);

    // From here on the client library cannot be loaded, and calls must fail with an error code the
    // caller can handle.
    DNSSDClient::setLibraryName("libkivo-no-such-dnssd-library.so");
    NameValueCollection props;
    // With a property to write, the TXT record has to be built without the library too. The error
    // must still be the missing service, not an invalid property name.
    props.add("k", "v");
    expectThrow<DNSSDException>([&] { responder.registerService(Service("_http._tcp", 80, props), 0); },
                                "Failed to register _http._tcp: Service not running", -65563);
    expectThrow<DNSSDException>([&] { responder.browser().browse("_http._tcp", ""); },
                                "Failed to browse for _http._tcp: Service not running", -65563);
    // A failed call must not leave an open reference behind.
    EXPECT_EQ(0, FakeDNSSD::openRefs());
}

TEST_F(BonjourResponderTest, StartsOnceAndStopsOnDestruction)
{
    {
        DNSSDResponder responder;
        responder.registerService(Service("_http._tcp", 80, NameValueCollection()), 0);
        responder.browser().browse("_http._tcp", "");
        responder.start();
        // A responder that is already running must refuse another start.
        EXPECT_THROW(responder.start(), Kivo::AssertionViolationException);
    }
    // The destructor alone must free both references, the registration and the browse, since stop
    // was not called.
    EXPECT_EQ(2, FakeDNSSD::deallocations());
    {
        DNSSDResponder neverStarted;
        neverStarted.browser().browse("_http._tcp", "");
    }
    // The count goes on from 2. The browse must be freed although no loop ever ran to do it.
    EXPECT_EQ(3, FakeDNSSD::deallocations());
}
