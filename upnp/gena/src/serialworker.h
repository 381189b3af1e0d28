#ifndef KIVO_UPNP_GENA_SERIALWORKER_H
#define KIVO_UPNP_GENA_SERIALWORKER_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

// One thread of its own that runs jobs in the order they were posted, so
// that work which must happen (a subscription renewal) never depends on a
// free thread of a shared pool. The thread starts with the first job. The
// queue is bounded: post refuses a job beyond the capacity, and the caller
// reports that. Jobs still queued at destruction are dropped; the one
// running is waited for.
class SerialWorker
{
public:
    explicit SerialWorker(std::size_t capacity);
    ~SerialWorker();

    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // False when the queue is full or the worker is stopping. A job must
    // not throw.
    bool post(std::function<void()> job);

private:
    void run();

    const std::size_t _capacity;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    std::thread _thread;
    bool _stopping;
};

} // namespace GENA
} // namespace UPnP
} // namespace Kivo

#endif
