/*
 * Compares what Environment reports with what the operating system says through other channels:
 * getpid and gethostname calls and the adapter files under /sys. Tests that set variables put the
 * process id into the name, so test programs running side by side have names of their own. The
 * tests share no fixture, and variables set here stay in the process environment afterwards.
 */
#include "kivo/environment.h"
#include "kivo/exception.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <unistd.h>

using namespace Kivo;

TEST(Environment, Variables)
{
    const std::string name = "KIVO_ENVIRONMENT_TEST_" + std::to_string(::getpid());
    EXPECT_FALSE(Environment::has(name));
    try
    {
        Environment::get(name);
        FAIL() << "an unset variable was found";
    }
    catch (const NotFoundException& e)
    {
        EXPECT_EQ(e.message(), name);
    }
    EXPECT_EQ(Environment::get(name, "fallback"), "fallback");

    // The literal is split after \x9F because a hex escape takes in all hex digits that follow,
    // and the next letter, e, is one. The empty value at the end shows that a variable set to
    // nothing still counts as set: the fallback must not replace it.
    const std::string values[] = {"plain",
                                  "gr\xC3\xBC\xC3\x9F"
                                  "e \xE2\x82\xAC",
                                  ""};
    for (const std::string& value : values)
    {
        Environment::set(name, value);
        EXPECT_TRUE(Environment::has(name));
        EXPECT_EQ(Environment::get(name), value);
        EXPECT_EQ(Environment::get(name, "fallback"), value);
    }
}

TEST(Environment, SetRefusesNamesTheSystemCannotStore)
{
    // The explicit length 3 keeps the embedded NUL; built from the bare literal, the string would
    // end at "A", a valid name.
    const std::string names[] = {"", "A=B", std::string("A\0B", 3)};
    for (const std::string& name : names)
    {
        try
        {
            Environment::set(name, "x");
            ADD_FAILURE() << "set accepted " << name;
        }
        catch (const SystemException& e)
        {
            EXPECT_EQ(e.message(), "cannot set environment variable: " + name);
        }
    }
}

// Threads 1 and 3 write while 0 and 2 read. Writers append a digit from 0 to 6 to the name, so the
// variable the readers fetch keeps its "0" and can never be empty, although every fiftieth written
// value is.
TEST(Environment, ConcurrentReadersAndWriters)
{
    const std::string name = "KIVO_ENVIRONMENT_RACE_" + std::to_string(::getpid());
    Environment::set(name, "0");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [t, &name]
            {
                for (int i = 0; i < 500; ++i)
                {
                    if (t % 2)
                        Environment::set(name + std::to_string(i % 7), std::string(size_t(i % 50), 'x'));
                    else
                        EXPECT_FALSE(Environment::get(name).empty());
                }
            });
    }
    for (std::thread& t : threads)
        t.join();
}

TEST(Environment, OperatingSystemFacts)
{
    EXPECT_EQ(Environment::osName(), "Linux");
    EXPECT_EQ(Environment::osDisplayName(), Environment::osName());
    EXPECT_FALSE(Environment::osVersion().empty());
    EXPECT_FALSE(Environment::osArchitecture().empty());
    char host[256] = {};
    // Holding back one byte of the zeroed buffer keeps the name terminated even if it is cut off.
    ASSERT_EQ(::gethostname(host, sizeof(host) - 1), 0);
    EXPECT_EQ(Environment::nodeName(), host);
    EXPECT_GE(Environment::processorCount(), 1u);
    EXPECT_EQ(Environment::releaseNumber(), 0x01040601u);
}

TEST(Environment, NodeIdIsTheAddressOfAnEthernetAdapter)
{
    // Every Ethernet (ARP hardware type 1) adapter and its address.
    std::set<std::string> ethernet;
    // With an error code the iterator's constructor doesn't throw when the directory is missing:
    // the loop is skipped, and the test then expects the all-zero address.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net", ec))
    {
        std::ifstream type(entry.path() / "type");
        std::ifstream address(entry.path() / "address");
        int hwType = 0;
        std::string text;
        if (type >> hwType && address >> text && hwType == 1)
            ethernet.insert(text);
    }

    std::string id = Environment::nodeId();
    // Six pairs of hex digits and five colons make 17 characters; the buffer below has one more
    // for the terminator.
    ASSERT_EQ(id.size(), 17u);
    if (ethernet.empty())
        EXPECT_EQ(id, "00:00:00:00:00:00");
    else
        EXPECT_EQ(ethernet.count(id), 1u) << id;

    // The byte form has to describe the same adapter as the text form, in lower-case hex.
    Environment::NodeId bytes;
    Environment::nodeId(bytes);
    char text[18];
    std::snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x", bytes[0], bytes[1], bytes[2], bytes[3],
                  bytes[4], bytes[5]);
    EXPECT_EQ(id, text);
}
