/*
 * Checks the parts a log message passes through after its logger: a formatter that turns a pattern
 * into text, a registry that finds channels and formatters by name, and channels that format,
 * queue, fan out or send messages to the system log. Recording channels or a string stream stand
 * at the end of several chains, and the tests compare what arrives. Channels and formatters are
 * reference counted, so a registry or another channel keeps its own reference beside the test's.
 * The last test covers the per-thread diagnostic stack.
 */
#include "kivo/asyncchannel.h"
#include "kivo/consolechannel.h"
#include "kivo/eventlogchannel.h"
#include "kivo/formattingchannel.h"
#include "kivo/loggingregistry.h"
#include "kivo/nesteddiagnosticcontext.h"
#include "kivo/nullchannel.h"
#include "kivo/patternformatter.h"
#include "kivo/splitterchannel.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/testsupport/zonescope.h"
#include "kivo/thread.h"
#include "kivo/timezone.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace Kivo;

namespace {

class RecordingChannel : public Channel
{
public:
    std::vector<std::string> texts;
    int throwEvery = 0;
    void log(const Message& msg) override
    {
        // A failing call still stores a placeholder, so an entry's index stays equal to its
        // message's number; with 100, the calls numbered 100, 200 and so on throw.
        if (throwEvery && (texts.size() + 1) % std::size_t(throwEvery) == 0)
        {
            texts.push_back("(thrown)");
            throw IOException("target failed");
        }
        texts.push_back(msg.getText());
    }
};

Message fixedMessage()
{
    Message msg("app", "started", Message::PRIORITY_INFORMATION);
    // 2009-01-02 03:04:05.006007 UTC
    msg.setTime(Timestamp(1230865445006007LL));
    // A new message takes these three from the running thread and process, so they are overwritten
    // to make the output predictable.
    msg.setTid(0);
    msg.setThread("");
    msg.setPid(42);
    return msg;
}

std::string formatted(const std::string& pattern, const Message& msg, bool local = false)
{
    AutoPtr<PatternFormatter> pFormatter(new PatternFormatter(pattern));
    if (local)
        pFormatter->setProperty("times", "local");
    std::string text;
    pFormatter->format(msg, text);
    return text;
}

} // namespace

TEST(PatternFormatter, DirectivesForAFixedMessage)
{
    const Message msg = fixedMessage();
    // The directives differ in cut and padding: 6007 microseconds give 006 for %i, 006007 for %F
    // and 0 for %c. An unknown directive yields its own character, which also carries the first
    // byte of a two-byte UTF-8 letter through unchanged; a lone % at the end yields nothing, and
    // an absent parameter an empty text.
    const struct
    {
        const char* pattern;
        const char* output;
    } cases[] = {
        {"%Y-%m-%d %H:%M:%S.%i [%p] %s: %t", "2009-01-02 03:04:05.006 [Information] app: started"},
        {"%F", "006007"},
        {"%c", "0"},
        {"%h %a %A", "03 am AM"},
        {"%e/%f/%o", "2/ 2/ 1"},
        {"%w %W %b %B %y", "Fri Friday Jan January 09"},
        {"%q %l", "I 6"},
        {"%z %Z", "Z GMT"},
        {"[%U]", "[]"},
        {"[%[user]]", "[]"},
        {"%P %I [%T]", "42 0 []"},
        {"%E", "1230865445"},
        {"", ""},
        {"100%", "100"},
        {"%%", "%"},
        {"%C%g%x%1%{", "Cgx1{"},
        {"\xC3\xA4%\xC3\xA4", "\xC3\xA4\xC3\xA4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatted(c.pattern, msg), c.output) << c.pattern;

    Message withParams = fixedMessage();
    withParams["user"] = "ann";
    withParams.setSourceFile("main.cpp");
    withParams.setSourceLine(7);
    withParams.setThread("worker");
    withParams.setTid(3);
    EXPECT_EQ(formatted("%[user]|%[other]|%U:%u|%T#%I", withParams), "ann||main.cpp:7|worker#3");
    // Without a closing bracket the name runs to the end of the pattern.
    EXPECT_EQ(formatted("x%[user", withParams), "xann");

    std::string kept = "before ";
    AutoPtr<PatternFormatter> pFormatter(new PatternFormatter("%t"));
    pFormatter->format(msg, kept);
    EXPECT_EQ(kept, "before started");
}

TEST(PatternFormatter, HoursLocalTimeAndProperties)
{
    Message msg = fixedMessage();
    const struct
    {
        Int64 secondsOfDay;
        const char* output;
    } hours[] = {{0, "12 AM"}, {12 * 3600, "12 PM"}, {13 * 3600, "01 PM"}};
    for (const auto& h : hours)
    {
        // 1230854400 is midnight UTC of the fixed message's day: 1230865445 less 3 h 4 min 5 s,
        // which is 11045 seconds. The factor turns seconds into microseconds.
        msg.setTime(Timestamp((1230854400LL + h.secondsOfDay) * 1000000));
        EXPECT_EQ(formatted("%h %A", msg), h.output);
    }

    // In a POSIX zone string the sign counts west of UTC as positive, so this zone lies one hour
    // east: hour 03 becomes 04, while %E stays the same.
    Kivo::Test::ZoneScope zone("XXX-1");
    msg = fixedMessage();
    EXPECT_EQ(formatted("%H %z %Z %E", msg, true), "04 +01:00 +0100 1230865445");

    AutoPtr<PatternFormatter> pFormatter(new PatternFormatter);
    // The value is compared with case, so this spelling does not select local time.
    pFormatter->setProperty("times", "LOCAL");
    EXPECT_EQ(pFormatter->getProperty("times"), "UTC");
    pFormatter->setProperty("times", "local");
    EXPECT_EQ(pFormatter->getProperty("times"), "local");
    pFormatter->setProperty("pattern", "%t");
    EXPECT_EQ(pFormatter->getProperty("pattern"), "%t");
    EXPECT_THROW(pFormatter->setProperty("other", "x"), PropertyNotSupportedException);
    // 9 lies beyond trace, the last named priority at 8, so %p has no name to print.
    msg.setPriority(Message::Priority(9));
    EXPECT_THROW(formatted("%p", msg), AssertionViolationException);
}

TEST(LoggingRegistry, NamesChannelsAndFormattersSeparately)
{
    LoggingRegistry registry;
    AutoPtr<RecordingChannel> pChannel(new RecordingChannel);
    AutoPtr<PatternFormatter> pFormatter(new PatternFormatter);
    registry.registerChannel("x", pChannel.get());
    registry.registerChannel("x", pChannel.get());
    // Registering the name again replaces the entry: one reference is the test's and one the
    // registry's.
    EXPECT_EQ(pChannel->referenceCount(), 2);
    registry.registerFormatter("x", pFormatter.get());
    EXPECT_EQ(registry.channelForName("x").get(), pChannel.get());
    EXPECT_EQ(registry.formatterForName("x").get(), pFormatter.get());
    EXPECT_THROW(registry.channelForName("X"), NotFoundException);
    try
    {
        registry.unregisterChannel("missing");
        FAIL();
    }
    catch (const NotFoundException& exc)
    {
        EXPECT_EQ(exc.message(), "logging channel: missing");
    }
    EXPECT_THROW(registry.formatterForName("y"), NotFoundException);

    // A looked-up channel survives its unregistration.
    Channel::Ptr pHeld = registry.channelForName("x");
    registry.unregisterChannel("x");
    EXPECT_EQ(pHeld->referenceCount(), 2);
    registry.clear();
    EXPECT_THROW(registry.formatterForName("x"), NotFoundException);
}

TEST(FormattingChannel, FormatsAndForwards)
{
    std::ostringstream out;
    AutoPtr<ConsoleChannel> pConsole(new ConsoleChannel(out));
    AutoPtr<FormattingChannel> pChannel(new FormattingChannel(new PatternFormatter("%p: %t"), pConsole.get()));
    pChannel->getFormatter()->release(); // the channel holds its own reference
    pChannel->log(Message("s", "x", Message::PRIORITY_ERROR));
    pChannel->log(Message("s", "", Message::PRIORITY_ERROR));
    EXPECT_EQ(out.str(), "Error: x\nError: \n");

    AutoPtr<FormattingChannel> pNoTarget(new FormattingChannel(new PatternFormatter("%t")));
    pNoTarget->getFormatter()->release();
    // Without a target the message is dropped and, below, a property that would be passed on is
    // ignored.
    EXPECT_NO_THROW(pNoTarget->log(Message("s", "x", Message::PRIORITY_ERROR)));
    EXPECT_NO_THROW(pNoTarget->setProperty("anything", "ignored"));

    try
    {
        pChannel->setProperty("channel", "unregistered");
        FAIL();
    }
    catch (const NotFoundException& exc)
    {
        EXPECT_EQ(exc.message(), "logging channel: unregistered");
    }
    EXPECT_EQ(pChannel->getChannel(), pConsole.get());
    EXPECT_THROW(pChannel->getProperty("formatter"), PropertyNotSupportedException);
    EXPECT_THROW(pChannel->setProperty("colour", "x"), PropertyNotSupportedException) << "passed to the console";

    AutoPtr<NullChannel> pNull(new NullChannel);
    EXPECT_NO_THROW(pNull->setProperty("whatever", "x"));
    EXPECT_THROW(pNull->getProperty("whatever"), PropertyNotSupportedException);
}

TEST(AsyncChannel, DeliversEverythingInOrderByClose)
{
    AutoPtr<RecordingChannel> pTarget(new RecordingChannel);
    // Ten of the thousand messages make the target throw, and the queue must go on with the next
    // one each time.
    pTarget->throwEvery = 100;
    AutoPtr<AsyncChannel> pAsync(new AsyncChannel(pTarget.get()));
    for (int i = 0; i < 1000; ++i)
        pAsync->log(Message("s", std::to_string(i), Message::PRIORITY_INFORMATION));
    // close() returns once the queue is delivered, so the unguarded vector can be read from this
    // thread.
    pAsync->close();
    ASSERT_EQ(pTarget->texts.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
    {
        if ((i + 1) % 100 != 0)
        {
            EXPECT_EQ(pTarget->texts[std::size_t(i)], std::to_string(i));
        }
    }

    pTarget->throwEvery = 0;
    // Logging after close() starts delivery again, and the next close() waits for it.
    pAsync->log(Message("s", "after close", Message::PRIORITY_INFORMATION));
    pAsync->close();
    EXPECT_EQ(pTarget->texts.back(), "after close");

    EXPECT_THROW(pAsync->setProperty("priority", "Highest"), InvalidArgumentException);
    EXPECT_NO_THROW(pAsync->setProperty("priority", "highest"));
}

TEST(SplitterChannel, DeliversToEachChannelInOrder)
{
    // The splitter's property looks names up in this registry, so the channels are registered
    // before it is set.
    LoggingRegistry& registry = LoggingRegistry::defaultRegistry();
    std::vector<AutoPtr<RecordingChannel>> channels;
    for (const char* name : {"a", "b", "c", "d"})
    {
        channels.emplace_back(new RecordingChannel);
        registry.registerChannel(name, channels.back().get());
    }
    AutoPtr<SplitterChannel> pSplitter(new SplitterChannel);
    // Commas and semicolons both separate, blanks are trimmed and the empty entry between the
    // semicolons is skipped, which leaves three.
    pSplitter->setProperty("channel", "a, b;;c");
    EXPECT_EQ(pSplitter->count(), 3);
    pSplitter->setProperty("channels", "d");
    EXPECT_EQ(pSplitter->count(), 4);
    EXPECT_THROW(pSplitter->setProperty("chan", "a"), PropertyNotSupportedException);
    // The same channel may be in the list twice and then gets the message twice; removeChannel()
    // takes out one entry, from 5 back to 4.
    pSplitter->addChannel(channels[0].get());
    pSplitter->log(Message("s", "m", Message::PRIORITY_INFORMATION));
    EXPECT_EQ(channels[0]->texts.size(), 2u);
    EXPECT_EQ(channels[3]->texts.size(), 1u);
    pSplitter->removeChannel(channels[0].get());
    EXPECT_EQ(pSplitter->count(), 4);
    EXPECT_THROW(pSplitter->addChannel(nullptr), NullPointerException);
    pSplitter->close();
    EXPECT_EQ(pSplitter->count(), 0);
    for (const char* name : {"a", "b", "c", "d"})
        registry.unregisterChannel(name);
}

TEST(EventLogChannel, RecordsReachTheSystemLogSocket)
{
    Kivo::Test::TemporaryDirectory tmp;
    std::string path = tmp.file("log");
    // The socket is bound before anything is logged, so each record waits there as one datagram
    // until recv() fetches it.
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    struct sockaddr_un addr;
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr)), 0);
    // A record that never arrives fails the test after five seconds instead of blocking it.
    struct timeval timeout = {5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));

    // Each blank, colon and bracket in the name turns into an underscore in the records:
    // my_app___x_.
    AutoPtr<EventLogChannel> pChannel(new EventLogChannel("my app: [x]"));
    // Property names ignore case, and LogHost and host are one setting.
    pChannel->setProperty("Path", path);
    EXPECT_EQ(pChannel->getProperty("PATH"), path);
    pChannel->setProperty("LogHost", "elsewhere");
    EXPECT_EQ(pChannel->getProperty("host"), "elsewhere");
    const struct
    {
        Message::Priority prio;
        int severity;
    } cases[] = {{Message::PRIORITY_FATAL, 1}, {Message::PRIORITY_ERROR, 3}, {Message::PRIORITY_NOTICE, 5},
                 {Message::PRIORITY_INFORMATION, 6}, {Message::PRIORITY_TRACE, 7}};
    for (const auto& c : cases)
    {
        pChannel->log(Message("s", "hello", c.prio));
        char buffer[512];
        ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        ASSERT_GT(n, 0);
        std::string record(buffer, std::size_t(n));
        // The number in angle brackets is 8 plus the severity, so an error gives 8 + 3 = 11.
        EXPECT_EQ(record, "<" + std::to_string(8 + c.severity) + ">my_app___x_[" + std::to_string(::getpid()) +
                              "]: hello");
    }
    ::close(fd);
    // With the socket closed the record is lost, and the caller is not told by an exception.
    EXPECT_NO_THROW(pChannel->log(Message("s", "nobody listens", Message::PRIORITY_ERROR)));
}

TEST(NestedDiagnosticContext, StackDumpAndPerThreadContexts)
{
    NDC ndc;
    std::ostringstream empty;
    ndc.dump(empty);
    EXPECT_EQ(empty.str(), "");
    EXPECT_EQ(ndc.toString(), "");
    // Popping an empty stack does nothing; the depth is still 2 after two pushes.
    ndc.pop();
    ndc.push("a");
    ndc.push("b", 12, "file.cpp");
    EXPECT_EQ(ndc.depth(), 2);
    EXPECT_EQ(ndc.toString(), "a:b");
    std::ostringstream out;
    ndc.dump(out);
    EXPECT_EQ(out.str(), "a\nb (in \"file.cpp\", line 12)\n");

    std::string seen[2];
    Thread t1;
    Thread t2;
    // Each thread pushes on its own stack and overwrites its own string, which first held the name
    // to push. A shared stack would mix "one" and "two" in the results.
    auto body = [](void* p) {
        std::string* pResult = static_cast<std::string*>(p);
        NDC::current().push(*pResult);
        NDC::current().push("inner");
        *pResult = NDC::current().toString();
    };
    seen[0] = "one";
    seen[1] = "two";
    t1.start(body, &seen[0]);
    t2.start(body, &seen[1]);
    t1.join();
    t2.join();
    EXPECT_EQ(seen[0], "one:inner");
    EXPECT_EQ(seen[1], "two:inner");
}
