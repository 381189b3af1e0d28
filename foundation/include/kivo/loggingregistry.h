#ifndef KIVO_LOGGINGREGISTRY_H
#define KIVO_LOGGINGREGISTRY_H

#include "kivo/channel.h"
#include "kivo/formatter.h"
#include "kivo/mutex.h"

#include <map>
#include <string>

namespace Kivo {

// Gives channels and formatters names, so that configuration text can refer
// to objects built elsewhere. Channels and formatters are separate name
// spaces; each entry holds one reference. Look-ups hand out a counted
// reference taken under the registry's lock, so another thread that
// unregisters the name cannot destroy the object under the caller.
class LoggingRegistry
{
public:
    LoggingRegistry();
    ~LoggingRegistry();

    LoggingRegistry(const LoggingRegistry&) = delete;
    LoggingRegistry& operator=(const LoggingRegistry&) = delete;

    // Throws NotFoundException ("logging channel: <name>") when absent.
    Channel::Ptr channelForName(const std::string& name) const;
    // Throws NotFoundException ("logging formatter: <name>") when absent.
    Formatter::Ptr formatterForName(const std::string& name) const;

    // Replaces (and releases) an entry of the same name.
    void registerChannel(const std::string& name, Channel* pChannel);
    void registerFormatter(const std::string& name, Formatter* pFormatter);
    // Throw NotFoundException when absent.
    void unregisterChannel(const std::string& name);
    void unregisterFormatter(const std::string& name);
    void clear();

    static LoggingRegistry& defaultRegistry();

private:
    using ChannelMap = std::map<std::string, Channel::Ptr>;
    using FormatterMap = std::map<std::string, Formatter::Ptr>;

    ChannelMap _channelMap;
    FormatterMap _formatterMap;
    mutable FastMutex _mutex;
};

} // namespace Kivo

#endif
