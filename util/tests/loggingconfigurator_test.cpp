/*
 * Turns lists of "key=value" entries into a configuration, runs LoggingConfigurator over it and
 * checks where log messages end up. The configurator creates the channels itself, so SinkChannel
 * writes to one file-wide list that the tests can read without a pointer to the channel. The
 * fixture first directs existing loggers to a capture channel, which lets a test see that a logger
 * was left alone. A test fills the configuration with set, calls configure, then logs and
 * compares.
 */
#include "logcapture.h"

#include "kivo/instantiator.h"
#include "kivo/logger.h"
#include "kivo/loggingfactory.h"
#include "kivo/loggingregistry.h"
#include "kivo/util/loggingconfigurator.h"
#include "kivo/util/loggingsubsystem.h"
#include "kivo/util/mapconfiguration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kivo::Util;
using Lines = std::vector<std::string>;

namespace
{

// Shared by the SinkChannel objects, so it also records the order in which different channels were
// written to. It outlives a single test and is emptied in SetUp.
Lines sink;

// Writes "<tag>|<text>" into the sink; "tag" is its only property.
class SinkChannel : public Kivo::Channel
{
public:
    // Names other than "tag" go to the base class, which refuses unknown ones; the "colour" row of
    // the failure test relies on that.
    void setProperty(const std::string& name, const std::string& value) override
    {
        if (name == "tag")
            _tag = value;
        else
            Kivo::Channel::setProperty(name, value);
    }

    // The text is stored as it arrives, so a formatter placed in front of the channel shows in the
    // result: "one|[root]" is tag "one" and pattern "[%t]".
    void log(const Kivo::Message& msg) override { sink.push_back(_tag + "|" + msg.getText()); }

private:
    std::string _tag;
};

class LoggingConfiguratorTest : public Kivo::Test::LoggingFixture
{
protected:
    // Registers the class once for the suite, because the fixture's TearDown empties the loggers
    // and the registry but leaves the channel factory as it is.
    static void SetUpTestSuite()
    {
        Kivo::LoggingFactory::defaultFactory().registerChannelClass(
            "SinkChannel", new Kivo::Instantiator<SinkChannel, Kivo::Channel>);
    }

    void SetUp() override
    {
        // The base step has to be called by hand, since this override replaces it; without it
        // there would be no capture channel.
        LoggingFixture::SetUp();
        sink.clear();
        _pConfig = new MapConfiguration;
    }

    void set(const Lines& entries)
    {
        for (const std::string& entry : entries)
        {
            // Splits at the first '=', so a value may itself contain one. Without any '=' the
            // whole entry would become both key and value, so entries need one.
            const std::string::size_type eq = entry.find('=');
            _pConfig->setString(entry.substr(0, eq), entry.substr(eq + 1));
        }
    }

    // The configurator is gone when this returns; what it built lives on in the loggers and the
    // registry.
    void configure()
    {
        LoggingConfigurator configurator;
        configurator.configure(_pConfig.get());
    }

    Kivo::AutoPtr<MapConfiguration> _pConfig;
};

} // namespace

TEST_F(LoggingConfiguratorTest, BuildsFormattersChannelsAndLoggers)
{
    Kivo::Logger::get("app.sub.child"); // exists before: gets its parent's settings
    set({
        "logging.formatters.f1.class=PatternFormatter",
        "logging.formatters.f1.pattern=[%t]",
        "logging.channels.c1.class=SinkChannel",
        "logging.channels.c1.formatter=f1",
        "logging.channels.c1.tag=one",
        "logging.channels.c2.class=SinkChannel",
        "logging.channels.c2.pattern=<%s %t>",
        "logging.channels.c2.tag=two",
        // A channel property may name a channel listed after it.
        "logging.channels.a.class=SplitterChannel",
        "logging.channels.a.channel=c1,z",
        "logging.channels.z.class=SinkChannel",
        "logging.channels.z.tag=z",
        "logging.loggers.root.channel=c1",
        "logging.loggers.root.level=information",
        "logging.loggers.l1.name=app.sub",
        "logging.loggers.l1.channel=c2",
        "logging.loggers.l1.level=debug",
        "logging.loggers.l2.name=split",
        "logging.loggers.l2.channel=a",
    });
    configure();
    // "x" and "app" have no definition of their own and follow the root: channel c1 at information
    // level, which drops their debug messages. "app.sub.child" follows l1 instead and lets debug
    // through.
    Kivo::Logger::get("x").information("root");
    Kivo::Logger::get("x").debug("filtered");
    Kivo::Logger::get("app").debug("filtered");
    Kivo::Logger::get("app.sub.child").debug("child");
    Kivo::Logger::get("app.sub.new").information("new");
    // The splitter passes the message to c1 and then to z. c1 is reached with its formatter in
    // front, hence "[both]", while z gets the bare text.
    Kivo::Logger::get("split").information("both");
    EXPECT_EQ(sink, (Lines{"one|[root]", "two|<app.sub.child child>", "two|<app.sub.new new>", "one|[both]",
                           "z|both"}));
    EXPECT_TRUE(Kivo::LoggingRegistry::defaultRegistry().formatterForName("f1"));

    // Running again with the same names replaces the registrations.
    set({"logging.channels.c1.tag=one again"});
    // The earlier entries are still in the configuration, so only the tag differs. The root logger
    // must have been moved to the new c1 for the last line to carry the new tag.
    configure();
    Kivo::Logger::get("x").information("again");
    EXPECT_EQ(sink.back(), "one again|[again]");
}

TEST_F(LoggingConfiguratorTest, InlineDefinitionsAndTheOrderOfDefinitions)
{
    set({
        "logging.formatters.f.class=PatternFormatter",
        "logging.formatters.f.pattern=formatter %t",
        // Both wrappers: the one listed later ("pattern") wins.
        "logging.channels.both.class=SinkChannel",
        "logging.channels.both.formatter=f",
        "logging.channels.both.pattern=pattern %t",
        "logging.channels.inlined.class=SinkChannel",
        "logging.channels.inlined.formatter.class=PatternFormatter",
        "logging.channels.inlined.formatter.pattern=inline %t",
        "logging.loggers.a.name=in",
        "logging.loggers.a.channel.class=SinkChannel",
        "logging.loggers.a.channel.tag=own",
        "logging.loggers.a.channel.pattern=%t!",
        // Two definitions of one logger: the one listed later wins.
        "logging.loggers.d1.name=dup",
        "logging.loggers.d1.channel=both",
        "logging.loggers.d2.name=dup",
        "logging.loggers.d2.channel=inlined",
    });
    configure();
    Kivo::Logger::get("in").information("m");
    Kivo::Logger::get("dup").information("d");
    // Logs to the channel directly, because "dup" ended up with the other channel and no logger
    // leads to this one.
    Kivo::LoggingRegistry::defaultRegistry().channelForName("both")->log(
        Kivo::Message("s", "b", Kivo::Message::PRIORITY_ERROR));
    EXPECT_EQ(sink, (Lines{"own|m!", "|inline d", "|pattern b"}));
    // A channel defined inside a logger is not registered under the name of the property that
    // holds it.
    EXPECT_THROW(Kivo::LoggingRegistry::defaultRegistry().channelForName("channel"), Kivo::NotFoundException);
}

TEST_F(LoggingConfiguratorTest, AnEmptyConfigurationChangesNothing)
{
    Kivo::Logger& logger = Kivo::Logger::get("quiet");
    // Differs from the fixture's debug level, so a reset by the configurator would be noticed.
    logger.setLevel(Kivo::Message::PRIORITY_ERROR);
    set({"other.key=1"});
    configure();
    EXPECT_EQ(logger.getLevel(), int(Kivo::Message::PRIORITY_ERROR));
    EXPECT_EQ(logger.getChannel(), _pCapture.get());
}

TEST_F(LoggingConfiguratorTest, TheFirstFailureEndsConfiguration)
{
    const struct
    {
        Lines entries;
        const char* error; // display text, or the exception's name when it is ""
    } rows[] = {
        {{"logging.formatters.f.pattern=%t"}, "Not found"},
        {{"logging.formatters.f.class=NoSuchFormatter"}, "Not found: NoSuchFormatter"},
        {{"logging.channels.c.class=NoSuchChannel"}, "Not found: NoSuchChannel"},
        {{"logging.channels.c.class=SinkChannel", "logging.channels.c.formatter=nope"},
         "Not found: logging formatter: nope"},
        {{"logging.loggers.l.channel=nope"}, "Not found: logging channel: nope"},
        {{"logging.loggers.l.level=loud"}, "Invalid argument: Not a valid log level: loud"},
        {{"logging.channels.c.class=SinkChannel", "logging.channels.c.colour=red"}, "Property not supported"},
        {{"logging.loggers.l.colour=red"}, "Property not supported"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.entries.back());
        // A fresh configuration for each row, or the faulty entry of an earlier row could fail
        // first.
        _pConfig = new MapConfiguration;
        set(row.entries);
        std::string error = "no exception";
        try
        {
            configure();
        }
        catch (const Kivo::Exception& exc)
        {
            error = exc.displayText();
        }
        // Compares just the beginning, so the row with the plain "Not found" accepts whatever
        // detail follows.
        EXPECT_EQ(error.substr(0, std::string(row.error).size()), row.error);
    }
    LoggingConfigurator configurator;
    EXPECT_THROW(configurator.configure(nullptr), Kivo::NullPointerException);
}

TEST_F(LoggingConfiguratorTest, TheSubsystemIsNamedAndUninitialisesNothing)
{
    Kivo::AutoPtr<LoggingSubsystem> pSubsystem = new LoggingSubsystem;
    EXPECT_STREQ(pSubsystem->name(), "Logging Subsystem");
    Kivo::Logger& logger = Kivo::Logger::get("kept");
    // Called without a prior initialize; the logger must keep its channel.
    pSubsystem->uninitialize();
    EXPECT_EQ(logger.getChannel(), _pCapture.get());
}
