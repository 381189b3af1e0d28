#ifndef KIVO_SPLITTERCHANNEL_H
#define KIVO_SPLITTERCHANNEL_H

#include "kivo/channel.h"
#include "kivo/mutex.h"

#include <vector>

namespace Kivo {

// Passes every message to each of its channels, in the order they were
// added; a channel added twice receives each message twice.
class SplitterChannel : public Channel
{
public:
    SplitterChannel();

    // pChannel must not be null.
    void addChannel(Channel* pChannel);
    // Removes the first entry for the channel, if any.
    void removeChannel(Channel* pChannel);
    int count() const;

    void log(const Message& msg) override;
    // A name beginning with "channel" takes a list of registered channel
    // names separated by commas or semicolons and adds them in order.
    void setProperty(const std::string& name, const std::string& value) override;
    // Releases every channel; the list stays empty.
    void close() override;

protected:
    ~SplitterChannel() override;

private:
    std::vector<Channel::Ptr> _channels;
    mutable FastMutex _mutex;
};

} // namespace Kivo

#endif
