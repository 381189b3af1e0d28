/*
 * Decouples logging from a slow target: log() queues each message, and a background thread passes
 * them one by one to the attached channel. The thread starts with the first message and ends when
 * a wake-up yields a null notification. One mutex guards the target channel, another the starting
 * of the thread.
 */
#include "kivo/asyncchannel.h"

#include "kivo/loggingregistry.h"
#include "kivo/messagenotification.h"
#include "kivo/reportederrors.h"

namespace Kivo
{

namespace
{

// How often close() looks whether the queue has drained.
const long DRAIN_POLL_MS = 10;

} // namespace

AsyncChannel::AsyncChannel(Channel* pChannel, Thread::Priority prio)
    : _pChannel(pChannel, true), _thread("AsyncChannel")
{
    _thread.setPriority(prio);
}

AsyncChannel::~AsyncChannel()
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

void AsyncChannel::setChannel(Channel* pChannel)
{
    Channel::Ptr pNew(pChannel, true);
    FastMutex::ScopedLock lock(_channelMutex);
    // The swap leaves the old channel in pNew, which is declared before the lock and so releases
    // it after the mutex is free.
    _pChannel.swap(pNew);
}

Channel* AsyncChannel::getChannel() const
{
    FastMutex::ScopedLock lock(_channelMutex);
    return const_cast<Channel*>(_pChannel.get());
}

void AsyncChannel::open()
{
    FastMutex::ScopedLock lock(_threadMutex);
    if (!_thread.isRunning())
        _thread.start(*this);
}

void AsyncChannel::close()
{
    if (!_thread.isRunning())
        return;
    while (!_queue.empty())
        Thread::sleep(DRAIN_POLL_MS);
    // An empty queue can still mean a message is being written. A wake-up sent then may find
    // nobody waiting, so it is repeated after each join attempt of up to 100 ms.
    do
    {
        _queue.wakeUpAll();
    } while (!_thread.tryJoin(100));
}

void AsyncChannel::log(const Message& msg)
{
    open();
    _queue.enqueueNotification(new MessageNotification(msg));
}

void AsyncChannel::setProperty(const std::string& name, const std::string& value)
{
    if (name == "channel")
        setChannel(LoggingRegistry::defaultRegistry().channelForName(value).get());
    else if (name == "priority")
        setPriority(value);
    else
        Channel::setProperty(name, value);
}

void AsyncChannel::run()
{
    Notification::Ptr pNf(_queue.waitDequeueNotification());
    while (pNf)
    {
        MessageNotification* pMsgNf = dynamic_cast<MessageNotification*>(pNf.get());
        if (pMsgNf)
        {
            // A failing target loses only this message; the thread goes on.
            callReportingErrors(
                [&]
                {
                    // Held while the target writes, so setChannel() waits until the current
                    // message is done.
                    FastMutex::ScopedLock lock(_channelMutex);
                    if (_pChannel)
                        _pChannel->log(pMsgNf->message());
                });
        }
        pNf = _queue.waitDequeueNotification();
    }
}

void AsyncChannel::setPriority(const std::string& value)
{
    // An unknown name throws before the thread's priority is touched.
    Thread::Priority prio;
    if (value == "lowest")
        prio = Thread::PRIO_LOWEST;
    else if (value == "low")
        prio = Thread::PRIO_LOW;
    else if (value == "normal")
        prio = Thread::PRIO_NORMAL;
    else if (value == "high")
        prio = Thread::PRIO_HIGH;
    else if (value == "highest")
        prio = Thread::PRIO_HIGHEST;
    else
        throw InvalidArgumentException("thread priority", value);
    _thread.setPriority(prio);
}

} // namespace Kivo
