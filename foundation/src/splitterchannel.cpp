/*
 * Passes each message to all attached channels in the order they were added. One mutex guards the
 * list, and a property whose name starts with "channel" adds channels from the default registry to
 * those already there.
 */
#include "kivo/splitterchannel.h"

#include "kivo/bugcheck.h"
#include "kivo/loggingregistry.h"
#include "kivo/reportederrors.h"
#include "kivo/stringtokenizer.h"

namespace Kivo
{

SplitterChannel::SplitterChannel() = default;

SplitterChannel::~SplitterChannel()
{
    try
    {
        close();
    }
    catch (...)
    {
        reportCurrentException();
    }
}

void SplitterChannel::addChannel(Channel* pChannel)
{
    KIVO_ASSERT_NOT_NULL(pChannel);
    FastMutex::ScopedLock lock(_mutex);
    _channels.push_back(Channel::Ptr(pChannel, true));
}

void SplitterChannel::removeChannel(Channel* pChannel)
{
    FastMutex::ScopedLock lock(_mutex);
    // Removes one entry per call: a channel added twice still gets each message once afterwards.
    for (auto it = _channels.begin(); it != _channels.end(); ++it)
    {
        if (it->get() == pChannel)
        {
            _channels.erase(it);
            break;
        }
    }
}

int SplitterChannel::count() const
{
    FastMutex::ScopedLock lock(_mutex);
    return int(_channels.size());
}

void SplitterChannel::log(const Message& msg)
{
    // Held through all the calls, so messages from several threads reach the channels one after
    // another.
    FastMutex::ScopedLock lock(_mutex);
    for (auto& pChannel : _channels)
        pChannel->log(msg);
}

void SplitterChannel::setProperty(const std::string& name, const std::string& value)
{
    if (name.compare(0, 7, "channel") == 0)
    {
        StringTokenizer names(value, ",;", StringTokenizer::IGNORE_EMPTY | StringTokenizer::TRIM);
        for (const auto& channelName : names)
            addChannel(LoggingRegistry::defaultRegistry().channelForName(channelName).get());
    }
    else
    {
        Channel::setProperty(name, value);
    }
}

void SplitterChannel::close()
{
    // Declared outside the locked scope: the pointers are dropped after the mutex is released, so
    // a channel destroyed here does not run its destructor under the lock.
    std::vector<Channel::Ptr> released;
    {
        FastMutex::ScopedLock lock(_mutex);
        released.swap(_channels);
    }
}

} // namespace Kivo
