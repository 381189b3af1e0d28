/*
 * Maps names to shared channel and formatter objects, so that settings given as text can refer to
 * them. Both maps are guarded by one mutex, and each holds a counted reference to its objects.
 * Looking up or unregistering an unknown name throws NotFoundException.
 */
#include "kivo/loggingregistry.h"

#include "kivo/exception.h"
#include "kivo/singletonholder.h"

namespace Kivo {

namespace {

SingletonHolder<LoggingRegistry> registryHolder;

} // namespace

LoggingRegistry::LoggingRegistry() = default;

LoggingRegistry::~LoggingRegistry() = default;

Channel::Ptr LoggingRegistry::channelForName(const std::string& name) const
{
    FastMutex::ScopedLock lock(_mutex);
    ChannelMap::const_iterator it = _channelMap.find(name);
    if (it == _channelMap.end())
        throw NotFoundException("logging channel", name);
    // The counted copy is made before the lock is released, so the channel outlives a concurrent
    // unregisterChannel().
    return it->second;
}

Formatter::Ptr LoggingRegistry::formatterForName(const std::string& name) const
{
    FastMutex::ScopedLock lock(_mutex);
    FormatterMap::const_iterator it = _formatterMap.find(name);
    if (it == _formatterMap.end())
        throw NotFoundException("logging formatter", name);
    return it->second;
}

void LoggingRegistry::registerChannel(const std::string& name, Channel* pChannel)
{
    FastMutex::ScopedLock lock(_mutex);
    // Registering a name again replaces the earlier channel. The registry takes a reference of its
    // own, and the caller keeps the one it had.
    _channelMap[name] = Channel::Ptr(pChannel, true);
}

void LoggingRegistry::registerFormatter(const std::string& name, Formatter* pFormatter)
{
    FastMutex::ScopedLock lock(_mutex);
    _formatterMap[name] = Formatter::Ptr(pFormatter, true);
}

void LoggingRegistry::unregisterChannel(const std::string& name)
{
    FastMutex::ScopedLock lock(_mutex);
    ChannelMap::iterator it = _channelMap.find(name);
    if (it == _channelMap.end())
        throw NotFoundException("logging channel", name);
    // This drops just the registry's reference; a logger that uses the channel keeps it alive.
    _channelMap.erase(it);
}

void LoggingRegistry::unregisterFormatter(const std::string& name)
{
    FastMutex::ScopedLock lock(_mutex);
    FormatterMap::iterator it = _formatterMap.find(name);
    if (it == _formatterMap.end())
        throw NotFoundException("logging formatter", name);
    _formatterMap.erase(it);
}

void LoggingRegistry::clear()
{
    FastMutex::ScopedLock lock(_mutex);
    _channelMap.clear();
    _formatterMap.clear();
}

LoggingRegistry& LoggingRegistry::defaultRegistry()
{
    return *registryHolder.get();
}

} // namespace Kivo
