/*
 * Exercises the named loggers, their levels and channels, the text helpers and the message object.
 * Loggers live in one shared map, where names split at dots form a tree: a new logger copies the
 * level and channel of its nearest registered ancestor, and the static setters reach a logger and
 * those below it. A message goes on to the channel only if its priority number does not exceed the
 * logger's level. The map is emptied around each fixture test, and a last test changes settings
 * while eight threads log.
 */
#include "kivo/logger.h"
#include "kivo/loggingregistry.h"
#include "kivo/message.h"
#include "kivo/testsupport/waituntil.h"
#include "kivo/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace Kivo;

namespace {

// Keeps every message it receives.
class RecordingChannel : public Channel
{
public:
    std::vector<Message> messages;
    void log(const Message& msg) override { messages.push_back(msg); }
};

// Each test starts from an empty logger map.
class LoggerTest : public testing::Test
{
protected:
    void SetUp() override { Logger::shutdown(); }
    void TearDown() override { Logger::shutdown(); }
};

} // namespace

TEST_F(LoggerTest, NewLoggersInheritFromTheNearestAncestor)
{
    Logger& ab = Logger::get("a.b");
    std::vector<std::string> names;
    Logger::names(names);
    EXPECT_EQ(names, (std::vector<std::string>{"", "a.b"})) << "the root is made on the way, \"a\" is not";
    EXPECT_EQ(ab.getLevel(), Message::PRIORITY_INFORMATION);
    EXPECT_EQ(ab.getChannel(), nullptr);

    AutoPtr<RecordingChannel> pChannel(new RecordingChannel);
    // "a" is made after "a.b", yet the static call below still reaches both, as it goes by name;
    // "ab" shares the letter but not the dot, so it stays out.
    Logger::create("a", pChannel.get(), Message::PRIORITY_ERROR);
    Logger::get("ab");
    Logger::setLevel("a", Message::PRIORITY_DEBUG);
    EXPECT_EQ(Logger::get("a").getLevel(), Message::PRIORITY_DEBUG);
    EXPECT_EQ(Logger::get("a.b").getLevel(), Message::PRIORITY_DEBUG);
    EXPECT_EQ(Logger::get("ab").getLevel(), Message::PRIORITY_INFORMATION);
    // No "a.c" exists, so the settings come from "a", two steps up.
    Logger& ac = Logger::get("a.c.d");
    EXPECT_EQ(ac.getLevel(), Message::PRIORITY_DEBUG);
    EXPECT_EQ(ac.getChannel(), pChannel.get());

    // The empty name is the root, so this reaches every registered logger.
    Logger::setLevel("", Message::PRIORITY_ERROR);
    Logger::names(names);
    for (const auto& name : names)
        EXPECT_EQ(Logger::get(name).getLevel(), Message::PRIORITY_ERROR) << name;

    EXPECT_THROW(Logger::create("a", nullptr), ExistsException);
    EXPECT_FALSE(Logger::has("nope"));
    Logger::Ptr pKept = Logger::has("a");
    ASSERT_TRUE(pKept);
    Logger::destroy("a");
    Logger::destroy("never-registered");
    EXPECT_FALSE(Logger::has("a"));
    EXPECT_EQ(pKept->name(), "a") << "a counted reference outlives destroy()";
    Logger::shutdown();
    Logger::shutdown();
    Logger::names(names);
    EXPECT_TRUE(names.empty());
}

TEST_F(LoggerTest, LevelsDecideWhatReachesTheChannel)
{
    AutoPtr<RecordingChannel> pChannel(new RecordingChannel);
    Logger& logger = Logger::get("app");
    logger.information("dropped: no channel");
    logger.setChannel(pChannel.get());
    logger.debug("below the level");
    logger.information("info");
    logger.error("error", "file.cpp", 12);
    logger.log(NotFoundException("thing"));
    ASSERT_EQ(pChannel->messages.size(), 3u);
    EXPECT_EQ(pChannel->messages[0].getText(), "info");
    EXPECT_EQ(pChannel->messages[0].getSource(), "app");
    EXPECT_EQ(pChannel->messages[1].getSourceLine(), 12);
    EXPECT_EQ(pChannel->messages[2].getText(), "Not found: thing");
    EXPECT_EQ(pChannel->messages[2].getPriority(), Message::PRIORITY_ERROR);
    EXPECT_TRUE(logger.information());
    EXPECT_FALSE(logger.debug());

    // Lower numbers are more severe; fatal is 1 and so exceeds a level of 0.
    logger.setLevel(0);
    logger.fatal("none passes level 0");
    EXPECT_EQ(pChannel->messages.size(), 3u);
    logger.setLevel("trace");
    logger.trace("all pass");
    EXPECT_EQ(pChannel->messages.size(), 4u);
}

TEST_F(LoggerTest, ParseLevel)
{
    const std::pair<const char*, int> levels[] = {{"none", 0},     {"fatal", 1},        {"Critical", 2},
                                                  {"ERROR", 3},    {"Warning", 4},      {"notice", 5},
                                                  {"information", 6}, {"debug", 7},     {"trace", 8}};
    for (const auto& level : levels)
        EXPECT_EQ(Logger::parseLevel(level.first), level.second) << level.first;
    // Digits and shortened names are refused although the full names ignore case; the colon is
    // expected only where there is text to follow it.
    for (const char* bad : {"4", "", "info", "warn"})
    {
        try
        {
            Logger::parseLevel(bad);
            FAIL() << bad;
        }
        catch (const InvalidArgumentException& exc)
        {
            EXPECT_EQ(exc.message(), std::string("Not a valid log level") + (*bad ? ": " : "") + bad);
        }
    }
    Logger& logger = Logger::get("x");
    EXPECT_THROW(logger.setProperty("level", "loud"), InvalidArgumentException);
    EXPECT_EQ(logger.getLevel(), Message::PRIORITY_INFORMATION);
    EXPECT_THROW(logger.setProperty("colour", "red"), PropertyNotSupportedException);
}

TEST_F(LoggerTest, ChannelPropertyUsesTheRegistry)
{
    AutoPtr<RecordingChannel> pChannel(new RecordingChannel);
    // The registry is shared by the process, so the name is taken out again at the end of the
    // test.
    LoggingRegistry::defaultRegistry().registerChannel("rec", pChannel.get());
    Logger::get("p");
    Logger::get("p.q");
    Logger::setProperty("p", "channel", "rec");
    EXPECT_EQ(Logger::get("p.q").getChannel(), pChannel.get());
    try
    {
        // The lookup fails before the channel is replaced, so the old one is still set afterwards.
        Logger::get("p").setProperty("channel", "missing");
        FAIL();
    }
    catch (const NotFoundException& exc)
    {
        EXPECT_EQ(exc.message(), "logging channel: missing");
    }
    EXPECT_EQ(Logger::get("p").getChannel(), pChannel.get());
    LoggingRegistry::defaultRegistry().unregisterChannel("rec");
}

TEST(LoggerFormat, PlaceholdersAndHexDump)
{
    EXPECT_EQ(Logger::format("$0 and $1 cost $$5", "x", "y"), "x and y cost $5");
    // $2 names an argument that was not given and vanishes, while $a is no placeholder and stays.
    EXPECT_EQ(Logger::format("$2$a", "x"), "$a");
    EXPECT_EQ(Logger::format("$3$2$1$0", "a", "b", "c", "d"), "dcba");
    EXPECT_EQ(Logger::format("end$", "x"), "end$");

    std::string abc("data");
    // The dump is appended, with a newline first because the string already holds text. Blanks pad
    // the short line: 6 columns for the offset, 8 for three bytes and 42 blanks make 56.
    Logger::formatDump(abc, "ABC", 3);
    EXPECT_EQ(abc, "data\n0000  41 42 43" + std::string(42, ' ') + "ABC");

    // Seventeen bytes make one full line of sixteen and a second with a single byte; bytes 0 to 15
    // are unprintable and show as dots.
    unsigned char bytes[17];
    for (int i = 0; i < 17; ++i)
        bytes[i] = static_cast<unsigned char>(i == 16 ? 'Z' : i);
    std::string dump;
    Logger::formatDump(dump, bytes, 17);
    std::string first = "0000  00 01 02 03 04 05 06 07  08 09 0A 0B 0C 0D 0E 0F  ................";
    std::string second = "0010  5A" + std::string(48, ' ') + "Z";
    EXPECT_EQ(dump, first + "\n" + second);
    EXPECT_EQ(first.find('.'), 56u) << "the character column starts at 56";
    EXPECT_EQ(second.find('Z', 8), 56u);

    std::string eight;
    Logger::formatDump(eight, "12345678", 8);
    // The search starts past the hex part, whose first byte 31 contains a '1' as well.
    EXPECT_EQ(eight.find('1', 30), 56u);
}

TEST(LogMessage, OriginParametersAndCopies)
{
    Message onMain("src", "text", Message::PRIORITY_WARNING);
    // This thread was not started through Thread, so it has neither id nor name.
    EXPECT_EQ(onMain.getTid(), 0);
    EXPECT_EQ(onMain.getThread(), "");
    EXPECT_EQ(onMain.getPid(), long(::getpid()));

    Message onThread;
    Thread thread("worker-7");
    // The message is built on the worker, since the constructor records the thread it runs on;
    // join() must come before the result is read.
    thread.start([](void* p) { *static_cast<Message*>(p) = Message("s", "t", Message::PRIORITY_DEBUG); }, &onThread);
    thread.join();
    EXPECT_EQ(onThread.getThread(), "worker-7");
    EXPECT_EQ(onThread.getTid(), thread.id());

    const Message& constRef = onMain;
    // Reading a missing parameter through a const message throws, while the non-const operator
    // below yields an empty value.
    EXPECT_THROW(constRef["x"], NotFoundException);
    EXPECT_EQ(onMain["user"], "");
    onMain["user"] = "ann";
    Message copy(onMain);
    copy["user"] = "bob";
    EXPECT_EQ(onMain["user"], "ann");
    Message retexted(onMain, "other");
    EXPECT_EQ(retexted.getText(), "other");
    EXPECT_EQ(retexted.getSource(), "src");
    EXPECT_EQ(retexted.getTime(), onMain.getTime());
    EXPECT_EQ(retexted["user"], "ann");
}

namespace {

class CountingChannel : public Channel
{
public:
    // Atomic because eight threads call log() at the same time.
    std::atomic<int> count{0};
    void log(const Message&) override { ++count; }
};

} // namespace

TEST_F(LoggerTest, ConcurrentLoggingWhileLevelsAndChannelsChange)
{
    AutoPtr<CountingChannel> pFirst(new CountingChannel);
    AutoPtr<CountingChannel> pSecond(new CountingChannel);
    Logger& logger = Logger::get("busy");
    logger.setChannel(pFirst.get());
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            while (!stop)
                logger.information("x");
        });
    // Change settings only once every thread is logging.
    ASSERT_TRUE(Kivo::Test::waitUntil([&] { return pFirst->count >= 8; }));
    for (int i = 0; i < 2000; ++i)
    {
        // Even rounds set a level that drops the threads' messages, odd rounds one that lets them
        // pass, so both can occur while the channel is being swapped.
        Logger::setLevel("busy", i % 2 ? Message::PRIORITY_DEBUG : Message::PRIORITY_ERROR);
        logger.setChannel(i % 2 ? pFirst.get() : pSecond.get());
    }
    stop = true;
    for (auto& t : threads)
        t.join();
    EXPECT_GT(pFirst->count + pSecond->count, 0);
}
