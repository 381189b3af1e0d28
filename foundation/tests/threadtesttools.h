#ifndef KIVO_TESTS_THREADTESTTOOLS_H
#define KIVO_TESTS_THREADTESTTOOLS_H

// Small pieces shared by the tests of threads, pools and queues.

#include "kivo/errorhandler.h"
#include "kivo/event.h"
#include "kivo/runnable.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace Kivo {
namespace Test {

// A task that counts its starts and then waits until it is opened; open()
// lets every run through, now and later.
class GateTask : public Runnable
{
public:
    GateTask() : _gate(false) {}

    void run() override
    {
        ++started;
        _gate.wait();
        ++finished;
    }

    void open() { _gate.set(); }

    std::atomic<int> started{0};
    std::atomic<int> finished{0};

private:
    Event _gate;
};

// Records what reaches the error handler while it is installed.
class RecordingErrorHandler : public ErrorHandler
{
public:
    RecordingErrorHandler() : _pPrevious(ErrorHandler::set(this)) {}
    ~RecordingErrorHandler() override { ErrorHandler::set(_pPrevious); }

    void onUnknownException() override { record("unknown"); }
    void onException(const std::exception& exc) override { record(std::string("std:") + exc.what()); }
    void onException(const Exception& exc) override { record("kivo:" + exc.displayText()); }

    std::vector<std::string> seen()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _seen;
    }

private:
    void record(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _seen.push_back(text);
    }

    ErrorHandler* _pPrevious;
    std::mutex _mutex;
    std::vector<std::string> _seen;
};

} // namespace Test
} // namespace Kivo

#endif
