/*
 * Creates logging channels and formatters from class names given as text. It keeps two separate
 * name tables, one for channels and one for formatters, and the constructor fills them with the
 * built-in classes, so every factory starts with these. Further classes can be registered under
 * their own names afterwards. The default factory is a shared instance reached through a singleton
 * holder.
 */
#include "kivo/loggingfactory.h"

#include "kivo/asyncchannel.h"
#include "kivo/eventlogchannel.h"
#include "kivo/filechannel.h"
#include "kivo/formattingchannel.h"
#include "kivo/nullchannel.h"
#include "kivo/patternformatter.h"
#include "kivo/singletonholder.h"
#include "kivo/splitterchannel.h"
#include "kivo/windowsconsolechannel.h"

namespace Kivo
{

namespace
{

SingletonHolder<LoggingFactory> factoryHolder;

} // namespace

LoggingFactory::LoggingFactory()
{
    registerBuiltins();
}

LoggingFactory::~LoggingFactory() = default;

void LoggingFactory::registerChannelClass(const std::string& className,
                                          AbstractInstantiator<Channel>* pFactory)
{
    _channelFactory.registerClass(className, pFactory);
}

void LoggingFactory::registerFormatterClass(const std::string& className,
                                            AbstractInstantiator<Formatter>* pFactory)
{
    _formatterFactory.registerClass(className, pFactory);
}

Channel* LoggingFactory::createChannel(const std::string& className) const
{
    // The name is looked up among channels only; a formatter's name is not found here.
    return _channelFactory.createInstance(className);
}

Formatter* LoggingFactory::createFormatter(const std::string& className) const
{
    return _formatterFactory.createInstance(className);
}

LoggingFactory& LoggingFactory::defaultFactory()
{
    return *factoryHolder.get();
}

void LoggingFactory::registerBuiltins()
{
    // The strings are the lookup keys and need not equal the class name: "ConsoleChannel" creates
    // a WindowsConsoleChannel. Changing one breaks callers that ask for it by that text.
    _channelFactory.registerClass("AsyncChannel", new Instantiator<AsyncChannel, Channel>);
    _channelFactory.registerClass("ConsoleChannel", new Instantiator<WindowsConsoleChannel, Channel>);
    _channelFactory.registerClass("FileChannel", new Instantiator<FileChannel, Channel>);
    _channelFactory.registerClass("FormattingChannel", new Instantiator<FormattingChannel, Channel>);
    _channelFactory.registerClass("SplitterChannel", new Instantiator<SplitterChannel, Channel>);
    _channelFactory.registerClass("NullChannel", new Instantiator<NullChannel, Channel>);
    _channelFactory.registerClass("EventLogChannel", new Instantiator<EventLogChannel, Channel>);
    _formatterFactory.registerClass("PatternFormatter", new Instantiator<PatternFormatter, Formatter>);
}

} // namespace Kivo
