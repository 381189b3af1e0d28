/*
 * Builds formatters, channels and loggers from the "logging" branch of a configuration. Named
 * formatters and channels go into the default registry, where later definitions can refer to them
 * by name, and loggers are set up last. Channels take two steps: createChannel makes the object
 * and wraps it if formatting is asked for, then configureChannel sets the remaining properties. A
 * logger can also define its channel in place, which goes through the same two steps without being
 * registered.
 */
#include "kivo/util/loggingconfigurator.h"

#include "kivo/bugcheck.h"
#include "kivo/formattingchannel.h"
#include "kivo/logger.h"
#include "kivo/loggingfactory.h"
#include "kivo/loggingregistry.h"
#include "kivo/patternformatter.h"

#include <map>
#include <string>
#include <vector>

namespace Kivo
{
namespace Util
{

namespace
{

using ConstView = AutoPtr<const AbstractConfiguration>;

std::vector<std::string> keysOf(const AbstractConfiguration& config)
{
    std::vector<std::string> keys;
    config.keys(keys);
    return keys;
}

} // namespace

void LoggingConfigurator::configure(AbstractConfiguration* pConfig)
{
    KIVO_ASSERT_NOT_NULL(pConfig);
    const AbstractConfiguration& config = *pConfig;
    // The order matters: channels may name formatters, and loggers may name channels. Each
    // temporary view lives until its call returns.
    configureFormatters(*config.createView("logging.formatters"));
    configureChannels(*config.createView("logging.channels"));
    configureLoggers(*config.createView("logging.loggers"));
}

void LoggingConfigurator::configureFormatters(const AbstractConfiguration& config)
{
    for (const std::string& name : keysOf(config))
    {
        AutoPtr<Kivo::Formatter> pFormatter = createFormatter(*config.createView(name));
        Kivo::LoggingRegistry::defaultRegistry().registerFormatter(name, pFormatter.get());
    }
}

void LoggingConfigurator::configureChannels(const AbstractConfiguration& config)
{
    // Every channel is registered before any property is set, so a property
    // may name any channel of the branch, whatever the order.
    const std::vector<std::string> names = keysOf(config);
    for (const std::string& name : names)
    {
        AutoPtr<Kivo::Channel> pChannel = createChannel(*config.createView(name));
        Kivo::LoggingRegistry::defaultRegistry().registerChannel(name, pChannel.get());
    }
    for (const std::string& name : names)
    {
        // The registered object is fetched again, so for a channel with a pattern or formatter the
        // properties are set on the wrapper, not on the base channel.
        Kivo::Channel::Ptr pChannel = Kivo::LoggingRegistry::defaultRegistry().channelForName(name);
        configureChannel(*pChannel, *config.createView(name));
    }
}

void LoggingConfigurator::configureLoggers(const AbstractConfiguration& config)
{
    // Ordered by name: the root first, every logger before its descendants;
    // a later definition of the same name replaces an earlier one.
    std::map<std::string, ConstView> definitions;
    for (const std::string& id : keysOf(config))
    {
        ConstView pDefinition = config.createView(id);
        // The key in the branch is just a label; the "name" property decides which logger is
        // meant, and without one it is the root. If "l1" and "l2" both name "net", the one listed
        // later is used.
        definitions[pDefinition->getString("name", "")] = pDefinition;
    }
    for (const auto& entry : definitions)
        configureLogger(*entry.second);
}

AutoPtr<Kivo::Formatter> LoggingConfigurator::createFormatter(const AbstractConfiguration& definition)
{
    AutoPtr<Kivo::Formatter> pFormatter(
        Kivo::LoggingFactory::defaultFactory().createFormatter(definition.getString("class")));
    for (const std::string& key : keysOf(definition))
    {
        // "class" has already selected the type to create and is no property of the formatter.
        if (key != "class")
            pFormatter->setProperty(key, definition.getString(key));
    }
    return pFormatter;
}

AutoPtr<Kivo::Channel> LoggingConfigurator::createChannel(const AbstractConfiguration& definition)
{
    AutoPtr<Kivo::Channel> pChannel(
        Kivo::LoggingFactory::defaultFactory().createChannel(definition.getString("class")));
    // Each wrapper wraps the base channel, so with both "pattern" and
    // "formatter" the one listed later wins.
    AutoPtr<Kivo::Channel> pResult(pChannel);
    for (const std::string& key : keysOf(definition))
    {
        if (key == "pattern")
        {
            AutoPtr<Kivo::Formatter> pFormatter(new Kivo::PatternFormatter(definition.getString(key)));
            pResult = new Kivo::FormattingChannel(pFormatter.get(), pChannel.get());
        }
        else if (key == "formatter")
        {
            // The wrapper starts without a formatter. If "formatter.class" exists, the definition
            // is written in place and the formatter is built from it; otherwise the value of
            // "formatter" is passed on as a property.
            AutoPtr<Kivo::FormattingChannel> pWrapper(new Kivo::FormattingChannel(nullptr, pChannel.get()));
            if (definition.hasProperty("formatter.class"))
            {
                AutoPtr<Kivo::Formatter> pFormatter = createFormatter(*definition.createView(key));
                pWrapper->setFormatter(pFormatter.get());
            }
            else
            {
                pWrapper->setProperty(key, definition.getString(key));
            }
            pResult = pWrapper;
        }
    }
    return pResult;
}

void LoggingConfigurator::configureChannel(Kivo::Channel& channel, const AbstractConfiguration& definition)
{
    for (const std::string& key : keysOf(definition))
    {
        // These three keys were used up by createChannel, which has to run first. The rest may
        // refer to other channels.
        if (key != "class" && key != "pattern" && key != "formatter")
            channel.setProperty(key, definition.getString(key));
    }
}

void LoggingConfigurator::configureLogger(const AbstractConfiguration& definition)
{
    const std::string name = definition.getString("name", "");
    // The result is not needed: the call makes sure the logger exists before the setters below
    // address it by name.
    Kivo::Logger::get(name);
    for (const std::string& key : keysOf(definition))
    {
        // A "channel" with a class below it is a definition in place. Without one, its value is
        // passed to the logger like any other property, for example as the name of a registered
        // channel.
        if (key == "channel" && definition.hasProperty("channel.class"))
        {
            ConstView pChannelDefinition = definition.createView(key);
            AutoPtr<Kivo::Channel> pChannel = createChannel(*pChannelDefinition);
            // The channel is fully set up before the logger receives it.
            configureChannel(*pChannel, *pChannelDefinition);
            Kivo::Logger::setChannel(name, pChannel.get());
        }
        else if (key != "name")
        {
            Kivo::Logger::setProperty(name, key, definition.getString(key));
        }
    }
}

} // namespace Util
} // namespace Kivo
