/*
 * Runs posted jobs one by one on a thread that post creates on demand. post and the destructor
 * change _jobs and _stopping under _mutex and signal _wake, on which run sleeps.
 */
#include "serialworker.h"

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

SerialWorker::SerialWorker(std::size_t capacity) : _capacity(capacity), _stopping(false) {}

SerialWorker::~SerialWorker()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
        _jobs.clear();
    }
    _wake.notify_all();
    // There is no thread to join when nothing was ever posted.
    if (_thread.joinable())
        _thread.join();
}

bool SerialWorker::post(std::function<void()> job)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_stopping || _jobs.size() >= _capacity)
        return false;
    if (!_thread.joinable())
        _thread = std::thread(&SerialWorker::run, this);
    _jobs.push_back(std::move(job));
    _wake.notify_one();
    return true;
}

void SerialWorker::run()
{
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;)
    {
        _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
        if (_stopping)
            return;
        std::function<void()> job = std::move(_jobs.front());
        _jobs.pop_front();
        lock.unlock();
        // Run without the lock, so that others can post meanwhile and a job can itself post
        // without a deadlock.
        job();
        lock.lock();
    }
}

} // namespace GENA
} // namespace UPnP
} // namespace Kivo
