#ifndef KIVO_TESTSUPPORT_CALLLOG_H
#define KIVO_TESTSUPPORT_CALLLOG_H

#include "kivo/mutex.h"

#include <functional>
#include <string>
#include <vector>

namespace Kivo
{
namespace Test
{

// Calls noted as "<method>(<in-arguments>)", and an optional failure that
// each action runs first.
class CallLog
{
public:
    void called(const std::string& call)
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        _calls.push_back(call);
        if (_failure)
            _failure();
    }
    std::vector<std::string> calls() const
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        return _calls;
    }

    // Set from the test's thread while actions run on server threads.
    void setFailure(std::function<void()> failure)
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        _failure = std::move(failure);
    }

private:
    mutable Kivo::FastMutex _mutex;
    std::vector<std::string> _calls;
    std::function<void()> _failure;
};

} // namespace Test
} // namespace Kivo

#endif
