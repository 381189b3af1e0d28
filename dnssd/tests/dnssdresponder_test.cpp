/*
 * Tests the responder's forwarding against a fake backend. The fixture holds a factory whose
 * implementations log their calls; the tests register it, build responders and compare the log,
 * the returned handles and the number of deletions. The registered factory is process-wide state,
 * so each test registers it for itself and TearDown clears it.
 */
#include "kivo/dnssd/dnssdbrowser.h"
#include "kivo/dnssd/dnssdexception.h"
#include "kivo/dnssd/dnssdresponder.h"
#include "kivo/dnssd/dnssdresponderimpl.h"
#include "kivo/dnssd/dnssdresponderimplfactory.h"
#include "kivo/dnssd/record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kivo::DNSSD;

namespace
{

// Only the addresses matter: element 0 stands for a service and element 1 for a record, so a
// handle passed to the wrong place shows up as a different pointer.
int dummyRefs[4];

// Makes the browser interface concrete with null handles and an empty cancel; the tests compare
// only the addresses of browsers.
class NullBrowser : public DNSSDBrowser
{
public:
    BrowseHandle browse(const std::string&, const std::string&, int, int) override { return BrowseHandle(); }
    BrowseHandle resolve(const Service&, int) override { return BrowseHandle(); }
    BrowseHandle enumerateBrowseDomains(int) override { return BrowseHandle(); }
    BrowseHandle enumerateRegistrationDomains(int) override { return BrowseHandle(); }
    BrowseHandle queryRecord(const std::string&, Kivo::UInt16, Kivo::UInt16, int, int) override
    {
        return BrowseHandle();
    }
    BrowseHandle resolveHost(const std::string&, int, int) override { return BrowseHandle(); }
    void cancel(BrowseHandle&) override {}
};

// Records every call it receives, so forwarding can be checked.
class RecordingImpl : public DNSSDResponderImpl
{
public:
    // The log and the counter belong to the factory, so they can still be read after a responder
    // has deleted this object.
    RecordingImpl(DNSSDResponder& owner, std::vector<std::string>& log, int& deleted)
        : owner(owner), _log(log), _deleted(deleted)
    {
    }
    ~RecordingImpl() override { ++_deleted; }

    DNSSDBrowser& browser() override { return _browser; }
    ServiceHandle registerService(const Service& service, int options) override
    {
        // Logged before the failure check, so a refused registration leaves an entry too.
        _log.push_back("register " + service.type() + " " + std::to_string(options));
        if (service.type() == "_fail._tcp")
            throw DNSSDException("Failed to register _fail._tcp", "Name conflict", -65548);
        return ServiceHandle(&dummyRefs[0]);
    }
    void unregisterService(ServiceHandle& h) override
    {
        // The comparison has to come before the reset, which discards the reference.
        _log.push_back(h.cast<int*>() == &dummyRefs[0] ? "unregister ok" : "unregister bad");
        h.reset();
    }
    RecordHandle addRecord(ServiceHandle h, const Record& record) override
    {
        _log.push_back("add " + record.name() + (h.cast<int*>() == &dummyRefs[0] ? " ok" : " bad"));
        return RecordHandle(&dummyRefs[1]);
    }
    void updateRecord(ServiceHandle h, RecordHandle r, const Record& record) override
    {
        bool ok = h.cast<int*>() == &dummyRefs[0] && r.cast<int*>() == &dummyRefs[1];
        _log.push_back("update " + record.name() + (ok ? " ok" : " bad"));
    }
    void removeRecord(ServiceHandle, RecordHandle& r) override
    {
        _log.push_back(r.cast<int*>() == &dummyRefs[1] ? "remove ok" : "remove bad");
        r.reset();
    }
    void start() override { _log.push_back("start"); }
    void stop() override { _log.push_back("stop"); }

    DNSSDResponder& owner;

private:
    NullBrowser _browser;
    std::vector<std::string>& _log;
    int& _deleted;
};

// Gathers the calls of all its implementations in one log. It keeps no ownership of what it makes:
// lastImpl is valid only while the responder that received it lives.
class RecordingFactory : public DNSSDResponderImplFactory
{
public:
    DNSSDResponderImpl* createResponderImpl(DNSSDResponder& owner) override
    {
        owners.push_back(&owner);
        lastImpl = new RecordingImpl(owner, log, deleted);
        return lastImpl;
    }

    std::vector<DNSSDResponder*> owners;
    std::vector<std::string> log;
    RecordingImpl* lastImpl = nullptr;
    int deleted = 0;
};

class DNSSDResponderTest : public ::testing::Test
{
protected:
    // The factory is a member of the fixture and dies with it, so the static pointer must be
    // cleared first; this also runs when an assertion has ended the test early.
    void TearDown() override { DNSSDResponder::unregisterImplFactory(); }

    RecordingFactory factory;
};

} // namespace

TEST_F(DNSSDResponderTest, NeedsARegisteredFactory)
{
    auto construct = [] { DNSSDResponder responder; };
    // Caught by hand instead of with EXPECT_THROW because the message and code are checked as
    // well.
    try
    {
        construct();
        FAIL() << "constructed without a factory";
    }
    catch (const Kivo::IllegalStateException& exc)
    {
        EXPECT_EQ("No DNSResponderImplFactory available.", exc.message());
        EXPECT_EQ(0, exc.code());
    }

    DNSSDResponder::registerImplFactory(factory);
    EXPECT_NO_THROW(construct());

    // Unregistering must bring back the initial state, so construction fails again.
    DNSSDResponder::unregisterImplFactory();
    EXPECT_THROW(construct(), Kivo::IllegalStateException);
}

TEST_F(DNSSDResponderTest, EachResponderOwnsOneImplementation)
{
    DNSSDResponder::registerImplFactory(factory);
    {
        DNSSDResponder first;
        DNSSDResponder second;
        // An assertion that ends the test, since the indexing below needs both entries.
        ASSERT_EQ(2u, factory.owners.size());
        EXPECT_EQ(&first, factory.owners[0]);
        EXPECT_EQ(&second, factory.owners[1]);
        EXPECT_EQ(&second, &factory.lastImpl->owner);
        EXPECT_EQ(&second.browser(), &second.browser());
        EXPECT_NE(&first.browser(), &second.browser());
    }
    // Both responders left scope at the end of the block, so each must have deleted its
    // implementation exactly once.
    EXPECT_EQ(2, factory.deleted);
}

TEST_F(DNSSDResponderTest, ForwardsEveryOperation)
{
    DNSSDResponder::registerImplFactory(factory);
    DNSSDResponder responder;

    // 5 combines REGISTER_LOCAL_ONLY (1) and REGISTER_NOT_BROWSABLE (4); the log must show the
    // same number.
    ServiceHandle service = responder.registerService(Service("_http._tcp", 80, {}), 5);
    EXPECT_EQ(&dummyRefs[0], service.cast<int*>());
    // A null pointer with length 0 is enough here, as the fake reads only the record's name.
    Record record("txt.local.", 16, 0, nullptr, 60);
    RecordHandle recordHandle = responder.addRecord(service, record);
    EXPECT_EQ(&dummyRefs[1], recordHandle.cast<int*>());
    responder.updateRecord(service, recordHandle, record);
    responder.removeRecord(service, recordHandle);
    // The fake resets the handle it gets by reference; seeing null here shows that the responder
    // passes on the caller's handle and not a copy.
    EXPECT_TRUE(recordHandle.isNull());
    responder.start();
    responder.stop();
    responder.unregisterService(service);
    EXPECT_TRUE(service.isNull());

    const std::vector<std::string> expected = {
        "register _http._tcp 5", "add txt.local. ok", "update txt.local. ok", "remove ok", "start", "stop",
        "unregister ok"};
    // Comparing the whole log checks order and count as well as arguments. It comes before the
    // failing registration, which would add an entry of its own.
    EXPECT_EQ(expected, factory.log);

    try
    {
        responder.registerService(Service("_fail._tcp", 1, {}), 0);
        FAIL() << "no exception";
    }
    catch (const DNSSDException& exc)
    {
        EXPECT_EQ(-65548, exc.code());
        // The exception arrives unchanged through the responder, its message and argument joined
        // by ": ".
        EXPECT_EQ("Failed to register _fail._tcp: Name conflict", exc.message());
    }
}
