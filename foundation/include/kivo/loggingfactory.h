#ifndef KIVO_LOGGINGFACTORY_H
#define KIVO_LOGGINGFACTORY_H

#include "kivo/channel.h"
#include "kivo/dynamicfactory.h"
#include "kivo/formatter.h"

#include <string>

namespace Kivo
{

// Creates channels and formatters from their class names, so a
// configuration can say which kind to build. Knows the built-in classes
// from the start ("ConsoleChannel" creates a WindowsConsoleChannel);
// applications may register more. Channels and formatters have separate
// tables.
class LoggingFactory
{
public:
    LoggingFactory();
    ~LoggingFactory();
    LoggingFactory(const LoggingFactory&) = delete;
    LoggingFactory& operator=(const LoggingFactory&) = delete;

    // Take ownership of the creator; a taken name throws ExistsException.
    void registerChannelClass(const std::string& className, AbstractInstantiator<Channel>* pFactory);
    void registerFormatterClass(const std::string& className, AbstractInstantiator<Formatter>* pFactory);

    // A new object with reference count 1; NotFoundException (message: the
    // name) for an unknown class.
    Channel* createChannel(const std::string& className) const;
    Formatter* createFormatter(const std::string& className) const;

    // The process-wide factory.
    static LoggingFactory& defaultFactory();

private:
    void registerBuiltins();

    DynamicFactory<Channel> _channelFactory;
    DynamicFactory<Formatter> _formatterFactory;
};

} // namespace Kivo

#endif
