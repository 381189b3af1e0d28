#include "kivo/environment.h"
#include "kivo/exception.h"
#include "kivo/md5engine.h"
#include "kivo/sha1engine.h"
#include "kivo/testsupport/externaltool.h"
#include "kivo/timestamp.h"
#include "kivo/uuidgenerator.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <thread>

using namespace Kivo;

namespace
{

// The 60-bit time value of a time-based identifier.
Int64 timeValue(const UUID& uuid)
{
    unsigned char b[16];
    uuid.copyTo(reinterpret_cast<char*>(b));
    UInt64 timeLow = (UInt64(b[0]) << 24) | (UInt64(b[1]) << 16) | (UInt64(b[2]) << 8) | b[3];
    UInt64 timeMid = (UInt64(b[4]) << 8) | b[5];
    UInt64 timeHi = ((UInt64(b[6]) << 8) | b[7]) & 0x0FFF;
    return Int64((timeHi << 48) | (timeMid << 32) | timeLow);
}

std::string nodeText(const UUID& uuid)
{
    std::string text = uuid.toString().substr(24);
    std::string result;
    for (std::size_t i = 0; i < text.size(); i += 2)
        result += (i ? ":" : "") + text.substr(i, 2);
    return result;
}

// An engine whose digests are too short for an identifier.
class ShortEngine : public DigestEngine
{
public:
    unsigned digestLength() const override { return 8; }
    void reset() override {}
    const Digest& digest() override { return _digest; }

protected:
    void updateImpl(const void*, unsigned) override {}

private:
    Digest _digest = Digest(8);
};

} // namespace

TEST(UUIDGenerator, NameBasedIdentifiersAreThoseOfRFC4122Version3)
{
    // Reference values from Python's uuid.uuid3.
    struct Case
    {
        const UUID& nsid;
        std::string name;
        const char* expected;
    };
    const Case cases[] = {
        {UUID::dns(), "www.example.com", "5df41881-3aed-3515-88a7-2f4a814cf09e"},
        {UUID::dns(), "python.org", "6fa459ea-ee8a-3ca4-894e-db77e160355e"},
        {UUID::dns(), "", "c87ee674-4ddc-3efe-a74e-dfe25da5d7b3"},
        {UUID::uri(), "http://www.example.com/", "556cf76b-3b36-3ae6-85f9-50424b369b50"},
        {UUID::oid(), "1.3.6.1", "dd1a1cef-13d5-368a-ad82-eca71acd4cd1"},
        {UUID::x500(), "cn=John Doe, o=Acme, c=US", "2da14ae7-ccdc-33ae-a1b9-65193b7705f1"},
    };
    UUIDGenerator& gen = UUIDGenerator::defaultGenerator();
    for (const Case& c : cases)
    {
        UUID uuid = gen.createFromName(c.nsid, c.name);
        EXPECT_EQ(uuid.toString(), c.expected) << c.name;
        EXPECT_EQ(uuid.version(), UUID::VERSION_NAME_BASED);
        EXPECT_EQ(uuid.variant(), 2);
        EXPECT_EQ(gen.createFromName(c.nsid, c.name), uuid);
    }
    EXPECT_NE(gen.createFromName(UUID::dns(), "python.org"), gen.createFromName(UUID::uri(), "python.org"));

    // Any engine with at least 16 bytes: its first 16, still stamped version 3.
    SHA1Engine sha1;
    EXPECT_EQ(gen.createFromName(UUID::dns(), "www.example.com", sha1).toString(),
              "2ed6657d-e927-368b-95e1-2665a8aea6a2");
    sha1.update("abc");
    EXPECT_EQ(gen.createFromName(UUID::dns(), "www.example.com", sha1).toString(),
              "2ed6657d-e927-368b-95e1-2665a8aea6a2");
    ShortEngine shortEngine;
    EXPECT_THROW(gen.createFromName(UUID::dns(), "x", shortEngine), AssertionViolationException);
}

TEST(UUIDGenerator, NameBasedIdentifiersAgreeWithPython)
{
    if (!Kivo::Test::haveCommand("python3"))
        GTEST_SKIP() << "python3 is not installed";
    const std::string names[] = {"kivo", "a b c", "\xC3\xA9t\xC3\xA9", std::string(200, 'n')};
    std::string script = "import uuid\n";
    for (const std::string& name : names)
        script += "print(uuid.uuid3(uuid.NAMESPACE_URL, bytes.fromhex('" +
                  [&name]
        {
            std::string hex;
            for (unsigned char c : name)
                hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
            return hex;
        }() + "').decode()))\n";
    std::istringstream output(Kivo::Test::runCommand("python3 -c " + Kivo::Test::shellQuote(script)));
    UUIDGenerator gen;
    for (const std::string& name : names)
    {
        std::string line;
        ASSERT_TRUE(std::getline(output, line));
        EXPECT_EQ(gen.createFromName(UUID::uri(), name).toString(), line);
    }
}

TEST(UUIDGenerator, TimeBasedIdentifiers)
{
    UUIDGenerator gen;
    std::string node = Environment::nodeId();
    Int64 now = Timestamp().utcTime();
    // Made first and checked after, so that as many as possible share one
    // clock reading.
    std::vector<UUID> made;
    for (int i = 0; i < 3000; ++i)
        made.push_back((i % 2) ? gen.create() : gen.createOne());
    Int64 previous = 0;
    std::set<UUID> seen;
    for (const UUID& uuid : made)
    {
        ASSERT_EQ(uuid.version(), UUID::VERSION_TIME_BASED);
        ASSERT_EQ(uuid.variant(), 2);
        ASSERT_EQ(nodeText(uuid), node);
        // Time values rise strictly: never repeated, even past ten
        // identifiers in one microsecond.
        Int64 tv = timeValue(uuid);
        ASSERT_GT(tv, previous);
        previous = tv;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 3000u);
    EXPECT_GE(timeValue(*seen.begin()), now - 10);
    EXPECT_LE(previous, Timestamp().utcTime() + 10);
}

TEST(UUIDGenerator, RandomIdentifiers)
{
    UUIDGenerator gen;
    std::set<UUID> seen;
    for (int i = 0; i < 200; ++i)
    {
        UUID uuid = gen.createRandom();
        EXPECT_EQ(uuid.version(), UUID::VERSION_RANDOM);
        EXPECT_EQ(uuid.variant(), 2);
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(UUIDGenerator, DefaultGeneratorIsSharedAcrossThreads)
{
    std::vector<std::thread> threads;
    std::vector<std::vector<UUID>> made(4);
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [t, &made]
            {
                for (int i = 0; i < 300; ++i)
                    made[t].push_back(UUIDGenerator::defaultGenerator().create());
            });
    }
    for (std::thread& t : threads)
        t.join();
    std::set<Int64> times;
    for (const auto& list : made)
    {
        for (const UUID& uuid : list)
            times.insert(timeValue(uuid));
    }
    EXPECT_EQ(times.size(), 1200u);
    EXPECT_EQ(&UUIDGenerator::defaultGenerator(), &UUIDGenerator::defaultGenerator());
}
