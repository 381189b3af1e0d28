#include "kivo/drovik/deferreddelivery.h"

#include "kivo/exception.h"
#include "kivo/reportederrors.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Kivo
{
namespace Drovik
{

namespace
{

thread_local DeferredDelivery* innermostScope = nullptr;

void runReporting(const DeferredDelivery::Delivery& delivery)
{
    callReportingErrors(delivery);
}

// One thread that runs the handed-on deliveries in order. Started on first
// use; at exit it stops, and what it has not run by then is dropped.
class DeliveryThread
{
public:
    static DeliveryThread& instance()
    {
        static DeliveryThread thread;
        return thread;
    }

    void post(std::vector<DeferredDelivery::Delivery>& deliveries)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (auto& delivery : deliveries)
            _queue.push_back(std::move(delivery));
        ++_posted;
        _wake.notify_all();
    }

    void drain()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        const unsigned long target = _posted;
        _idle.wait(lock, [&] { return _done >= target || _stopping; });
    }

private:
    DeliveryThread() : _thread([this] { loop(); }) {}

    ~DeliveryThread()
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stopping = true;
            _wake.notify_all();
        }
        _thread.join();
    }

    void loop()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        while (!_stopping)
        {
            if (_queue.empty())
            {
                _done = _posted;
                _idle.notify_all();
                _wake.wait(lock);
                continue;
            }
            // A posted batch is taken whole, so drain() knows when it ran.
            const unsigned long batch = _posted;
            std::deque<DeferredDelivery::Delivery> running;
            running.swap(_queue);
            lock.unlock();
            for (const auto& delivery : running)
                runReporting(delivery);
            running.clear();
            lock.lock();
            if (_queue.empty())
                _done = batch;
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::deque<DeferredDelivery::Delivery> _queue;
    unsigned long _posted = 0;
    unsigned long _done = 0;
    bool _stopping = false;
    std::thread _thread;
};

} // namespace

DeferredDelivery::DeferredDelivery() : _pOuter(innermostScope), _open(true)
{
    innermostScope = this;
}

DeferredDelivery::~DeferredDelivery()
{
    try
    {
        flush();
    }
    catch (...)
    {
        // Only a failure to start the delivery thread lands here; the
        // deliveries are lost with it.
        reportCurrentException();
    }
}

void DeferredDelivery::flush()
{
    if (_open)
    {
        innermostScope = _pOuter;
        _open = false;
    }
    if (!_held.empty())
    {
        std::vector<Delivery> held;
        held.swap(_held);
        DeliveryThread::instance().post(held);
    }
}

void DeferredDelivery::run(Delivery delivery)
{
    if (innermostScope)
        innermostScope->_held.push_back(std::move(delivery));
    else
        delivery();
}

void DeferredDelivery::drain()
{
    DeliveryThread::instance().drain();
}

} // namespace Drovik
} // namespace Kivo
