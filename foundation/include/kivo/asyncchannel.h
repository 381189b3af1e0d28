#ifndef KIVO_ASYNCCHANNEL_H
#define KIVO_ASYNCCHANNEL_H

#include "kivo/channel.h"
#include "kivo/mutex.h"
#include "kivo/notificationqueue.h"
#include "kivo/runnable.h"
#include "kivo/thread.h"

namespace Kivo {

// Queues each message and returns at once; its own thread, "AsyncChannel",
// passes the messages to the target channel in order. An exception from the
// target loses only that message: the thread goes on with the next one.
class AsyncChannel : public Channel, public Runnable
{
public:
    explicit AsyncChannel(Channel* pChannel = nullptr, Thread::Priority prio = Thread::PRIO_NORMAL);

    void setChannel(Channel* pChannel);
    Channel* getChannel() const;

    // Starts the thread when it is not running.
    void open() override;
    // Delivers every queued message, then stops the thread. Meant to be
    // called when no other thread logs through the channel any more.
    void close() override;
    void log(const Message& msg) override;
    // "channel" (a registered channel name) and "priority" ("lowest", "low",
    // "normal", "high", "highest").
    void setProperty(const std::string& name, const std::string& value) override;

protected:
    ~AsyncChannel() override;
    void run() override;
    void setPriority(const std::string& value);

private:
    Channel::Ptr _pChannel;
    Thread _thread;
    FastMutex _threadMutex;
    mutable FastMutex _channelMutex;
    NotificationQueue _queue;
};

} // namespace Kivo

#endif
