/*
 * Checks how a logging factory turns class names into channels and formatters, and which
 * exceptions it throws for unknown, repeated or null registrations. Created objects go into an
 * AutoPtr, which takes over the reference they are created with. The first test uses the shared
 * default factory; the others build their own, so that names registered there stay out of the
 * shared one.
 */
#include "kivo/asyncchannel.h"
#include "kivo/eventlogchannel.h"
#include "kivo/exception.h"
#include "kivo/filechannel.h"
#include "kivo/formattingchannel.h"
#include "kivo/loggingfactory.h"
#include "kivo/nullchannel.h"
#include "kivo/patternformatter.h"
#include "kivo/splitterchannel.h"
#include "kivo/windowsconsolechannel.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Kivo;

namespace
{

template <class C> bool is(Channel* pChannel)
{
    return dynamic_cast<C*>(pChannel) != nullptr;
}

// Counts its own instances, so a test sees when the factory deletes it.
class CountingInstantiator : public Instantiator<NullChannel, Channel>
{
public:
    explicit CountingInstantiator(int& live) : _live(live) { ++_live; }
    ~CountingInstantiator() override { --_live; }

private:
    int& _live;
};

} // namespace

TEST(LoggingFactory, CreatesEveryBuiltInClassByName)
{
    const struct
    {
        const char* name;
        std::function<bool(Channel*)> isExpected;
    } channels[] = {
        {"AsyncChannel", is<AsyncChannel>},       {"ConsoleChannel", is<WindowsConsoleChannel>},
        {"FileChannel", is<FileChannel>},         {"FormattingChannel", is<FormattingChannel>},
        {"SplitterChannel", is<SplitterChannel>}, {"NullChannel", is<NullChannel>},
        {"EventLogChannel", is<EventLogChannel>},
    };
    LoggingFactory& factory = LoggingFactory::defaultFactory();
    EXPECT_EQ(&factory, &LoggingFactory::defaultFactory());
    for (const auto& c : channels)
    {
        AutoPtr<Channel> pFirst(factory.createChannel(c.name));
        AutoPtr<Channel> pSecond(factory.createChannel(c.name));
        EXPECT_TRUE(c.isExpected(pFirst.get())) << c.name;
        EXPECT_NE(pFirst.get(), pSecond.get()) << c.name;
        // A count of 1 shows that the AutoPtr adopted the reference and that the factory keeps
        // none.
        EXPECT_EQ(1, pFirst->referenceCount()) << c.name;
    }
    AutoPtr<Formatter> pFormatter(factory.createFormatter("PatternFormatter"));
    EXPECT_NE(nullptr, dynamic_cast<PatternFormatter*>(pFormatter.get()));
}

TEST(LoggingFactory, RefusesUnknownNamesPerTable)
{
    LoggingFactory factory;
    // A formatter's name is unknown among channels, case matters, and the class behind
    // "ConsoleChannel" is not itself a registered name.
    for (const char* name : {"PatternFormatter", "consolechannel", "WindowsConsoleChannel", ""})
    {
        try
        {
            AutoPtr<Channel> pChannel(factory.createChannel(name));
            ADD_FAILURE() << name << " created a channel";
        }
        catch (const NotFoundException& exc)
        {
            EXPECT_EQ(name, exc.message());
        }
    }
    EXPECT_THROW(factory.createFormatter("FileChannel"), NotFoundException);
}

TEST(LoggingFactory, RegistersNewNamesOnlyOnce)
{
    // Declared outside the block because the instantiators' destructors write to it while the
    // factory is destroyed.
    int live = 0;
    {
        LoggingFactory factory;
        try
        {
            factory.registerChannelClass("FileChannel", new CountingInstantiator(live));
            FAIL() << "a built-in name was replaced";
        }
        catch (const ExistsException& exc)
        {
            EXPECT_EQ("FileChannel", exc.message());
        }
        // The refused instantiator has already been deleted, so a caller must not delete it after
        // the exception.
        EXPECT_EQ(0, live);
        AutoPtr<Channel> pFile(factory.createChannel("FileChannel"));
        EXPECT_TRUE(is<FileChannel>(pFile.get()));

        factory.registerChannelClass("Quiet", new CountingInstantiator(live));
        EXPECT_EQ(1, live);
        AutoPtr<Channel> pQuiet(factory.createChannel("Quiet"));
        EXPECT_TRUE(is<NullChannel>(pQuiet.get()));
        EXPECT_THROW(factory.registerFormatterClass("Plain", nullptr), NullPointerException);
        // The null was refused before the name was entered, so "Plain" is still unknown.
        EXPECT_THROW(factory.createFormatter("Plain"), NotFoundException);
    }
    // The factory owned the accepted instantiator: its destructor brought the count from 1 back to
    // 0.
    EXPECT_EQ(0, live);
}
