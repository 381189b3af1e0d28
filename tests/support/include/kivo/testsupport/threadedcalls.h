#ifndef KIVO_TESTSUPPORT_THREADEDCALLS_H
#define KIVO_TESTSUPPORT_THREADEDCALLS_H

#include "kivo/exception.h"

#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Kivo
{
namespace Test
{

// What threads that share one proxy got.
struct ThreadedCallOutcomes
{
    int completed = 0;
    // Refused because another thread's call was in progress on the proxy.
    int refused = 0;
    // The texts of every other failure.
    std::vector<std::string> others;
};

// Runs call calls times on each of threads threads at once, all on one
// proxy, and sorts what each call did. call throws when its result is
// wrong.
inline ThreadedCallOutcomes callFromThreads(int threads, int calls, const std::function<void()>& call)
{
    ThreadedCallOutcomes outcomes;
    std::mutex mutex;
    const auto count = [&](const std::function<void(ThreadedCallOutcomes&)>& add)
    {
        std::lock_guard<std::mutex> lock(mutex);
        add(outcomes);
    };
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back(
            [&]
            {
                for (int i = 0; i < calls; ++i)
                {
                    try
                    {
                        call();
                        count([](ThreadedCallOutcomes& o) { ++o.completed; });
                    }
                    catch (const Kivo::Exception& exc)
                    {
                        const bool refused =
                            exc.message().find("a proxy serves one call at a time") != std::string::npos;
                        const std::string text = exc.displayText();
                        count(
                            [&](ThreadedCallOutcomes& o)
                            {
                                if (refused)
                                    ++o.refused;
                                else
                                    o.others.push_back(text);
                            });
                    }
                    catch (const std::exception& exc)
                    {
                        const std::string text = exc.what();
                        count([&](ThreadedCallOutcomes& o) { o.others.push_back(text); });
                    }
                }
            });
    for (auto& thread : running)
        thread.join();
    return outcomes;
}

} // namespace Test
} // namespace Kivo

#endif
