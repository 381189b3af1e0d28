/*
 * Tests the value types that pass between applications and backends: which fields each constructor
 * sets, what copies share or own, how the exception composes its text, and how handles wrap and
 * release a reference. The tests share no state and need no backend.
 */
#include "kivo/dnssd/dnssdexception.h"
#include "kivo/dnssd/domain.h"
#include "kivo/dnssd/error.h"
#include "kivo/dnssd/opaquehandle.h"
#include "kivo/dnssd/record.h"
#include "kivo/dnssd/service.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

using namespace Kivo::DNSSD;
using Kivo::Net::NameValueCollection;

TEST(DNSSDServiceTest, RegistrationFormCopiesItsProperties)
{
    NameValueCollection props;
    props.add("path", "/index.html");
    Service service("_http._tcp", 8080, props);
    // Added after construction: the service must still hold one property, which shows that it
    // copied the collection.
    props.add("extra", "1");

    EXPECT_EQ(0, service.networkInterface());
    EXPECT_TRUE(service.name().empty());
    EXPECT_TRUE(service.fullName().empty());
    EXPECT_TRUE(service.domain().empty());
    EXPECT_TRUE(service.host().empty());
    EXPECT_EQ("_http._tcp", service.type());
    EXPECT_EQ(8080, service.port());
    EXPECT_EQ(1u, service.properties().size());
    EXPECT_EQ("/index.html", service.properties().get("path"));
}

TEST(DNSSDServiceTest, CopyHasPropertiesOfItsOwn)
{
    Service original(3, "printer", "printer.local.", "_ipp._tcp", "local.", "host.local.", 631);
    Service copy(original);
    // Changing only the copy must leave the original's properties empty.
    copy.properties().add("rp", "queue");

    EXPECT_TRUE(original.properties().empty());
    EXPECT_EQ(3, copy.networkInterface());
    EXPECT_EQ("printer", copy.name());
    EXPECT_EQ("printer.local.", copy.fullName());
    EXPECT_EQ("_ipp._tcp", copy.type());
    EXPECT_EQ("local.", copy.domain());
    EXPECT_EQ("host.local.", copy.host());
    EXPECT_EQ(631, copy.port());

    // Assignment is a separate path from copy construction, so it gets its own check that the
    // properties come along.
    Service assigned;
    assigned = copy;
    EXPECT_EQ("queue", assigned.properties().get("rp"));
}

TEST(DNSSDRecordTest, ShortFormIsInternetClassAndCopiesShareData)
{
    // The array has four bytes with its terminator, but the record is given length 3, so the
    // terminator is not part of the data. The array outlives both records, which only point to it.
    const char bytes[] = "abc";
    Record record("name.local.", 16, 3, bytes, 120);
    EXPECT_EQ(1, record.clazz());
    EXPECT_EQ(0, record.networkInterface());

    Record copy(record);
    EXPECT_EQ(record.data(), copy.data());
    EXPECT_EQ(3, copy.length());
    EXPECT_EQ(120u, copy.ttl());
    EXPECT_EQ(16, copy.type());

    Record empty;
    EXPECT_EQ(nullptr, empty.data());
    EXPECT_EQ(0, empty.clazz());
}

TEST(DNSSDDomainTest, DefaultIsNotTheDefaultDomain)
{
    // A default-constructed Domain is an empty value and must not pass for the platform's default
    // domain.
    EXPECT_FALSE(Domain().isDefault());
    Domain domain(2, "example.com.", true);
    Domain copy = domain;
    EXPECT_TRUE(copy.isDefault());
    EXPECT_EQ("example.com.", copy.name());
    EXPECT_EQ(2, copy.networkInterface());
}

TEST(DNSSDErrorTest, KeepsItsFields)
{
    Error error(4, -65548, "Name conflict");
    Error copy;
    copy = error;
    EXPECT_EQ(4, copy.networkInterface());
    EXPECT_EQ(-65548, copy.code());
    EXPECT_EQ("Name conflict", copy.message());
}

TEST(DNSSDExceptionTest, MessageArgumentAndCode)
{
    // An argument is appended after ": "; with an empty one the separator must be left out too.
    const struct
    {
        std::string arg;
        std::string message;
    } cases[] = {
        {"Name conflict", "Failed to browse for _http._tcp: Name conflict"},
        {"", "Failed to browse for _http._tcp"},
    };
    for (const auto& c : cases)
    {
        DNSSDException exc("Failed to browse for _http._tcp", c.arg, -65548);
        EXPECT_EQ(-65548, exc.code());
        EXPECT_EQ(c.message, exc.message());
        EXPECT_EQ("DNSSD Exception: " + c.message, exc.displayText());
        EXPECT_STREQ("DNSSD Exception", exc.name());

        // The clone is held by a base class pointer and owned here; rethrow must still throw the
        // derived type, or handlers for DNSSDException would miss it.
        std::unique_ptr<Kivo::Exception> clone(exc.clone());
        EXPECT_THROW(clone->rethrow(), DNSSDException);
    }
    EXPECT_EQ(0, DNSSDException().code());
    // With an integer as second argument the value is the code, not an argument text.
    DNSSDException exc("x", 1);
    // Read through the base class, the name must still be the derived one.
    const Kivo::RuntimeException& base = exc;
    EXPECT_STREQ("DNSSD Exception", base.name());
}

TEST(DNSSDHandleTest, CastResetAndDistinctKinds)
{
    int target = 0;
    BrowseHandle handle(&target);
    EXPECT_EQ(&target, handle.cast<int*>());
    EXPECT_FALSE(handle.isNull());

    // Handles are plain values: resetting one leaves its copies pointing to the target, so a
    // holder of a copy is not told that the original was reset.
    BrowseHandle copy(handle);
    handle.reset();
    EXPECT_EQ(nullptr, handle.cast<int*>());
    EXPECT_TRUE(handle.isNull());
    EXPECT_EQ(&target, copy.cast<int*>());

    ServiceHandle withAux(&target, 7);
    withAux.reset();
    // reset clears only the reference, so the 7 given at construction is still there.
    EXPECT_EQ(7, withAux.aux());

    // The tags 1, 2 and 3 make three unrelated types, and the wrapping constructor accepts only
    // pointers, so passing the wrong kind of handle fails to compile.
    static_assert(!std::is_convertible<ServiceHandle, BrowseHandle>::value, "distinct handle kinds");
    static_assert(!std::is_convertible<BrowseHandle, RecordHandle>::value, "distinct handle kinds");
    static_assert(!std::is_convertible<RecordHandle, ServiceHandle>::value, "distinct handle kinds");
}
