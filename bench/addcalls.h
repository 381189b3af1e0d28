#ifndef KIVO_BENCH_ADDCALLS_H
#define KIVO_BENCH_ADDCALLS_H

#include "testservice.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace Kivo
{
namespace Bench
{

// The timed loop of the remote-call benchmarks: add(i, 1) through the proxy
// (or a peer's client) once per iteration, each sum checked. Each call is
// also timed on its own: the row's counter p50_us is the median time of a
// call, which the occasional preempted call of a loaded machine moves less
// than the mean. The median is taken from every stride-th call, the stride
// doubling (and every other sample dropped) whenever the samples fill their
// room, so that they spread over the whole run in bounded memory.
template <class Calculator> void callAdd(benchmark::State& state, Calculator& proxy)
{
    const std::size_t MAX_SAMPLES = 1 << 16;
    std::vector<float> micros;
    micros.reserve(MAX_SAMPLES);
    std::size_t stride = 1;
    Kivo::Int32 i = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const Kivo::Int32 sum = proxy.add(i, 1);
        const std::chrono::duration<float, std::micro> took = std::chrono::steady_clock::now() - start;
        if (sum != i + 1)
        {
            state.SkipWithError("wrong sum");
            break;
        }
        if (static_cast<std::size_t>(i) % stride == 0)
        {
            if (micros.size() == MAX_SAMPLES)
            {
                for (std::size_t k = 0; 2 * k < micros.size(); ++k)
                    micros[k] = micros[2 * k];
                micros.resize(MAX_SAMPLES / 2);
                stride *= 2;
            }
            if (static_cast<std::size_t>(i) % stride == 0)
                micros.push_back(took.count());
        }
        ++i;
    }
    if (micros.empty())
        return;
    auto middle = micros.begin() + static_cast<std::ptrdiff_t>(micros.size() / 2);
    std::nth_element(micros.begin(), middle, micros.end());
    state.counters["p50_us"] = *middle;
}

// The many-callers rows: each iteration, CALLERS threads make
// CALLS_PER_CALLER calls of add each, caller i through adders[i].
const int CALLERS = 16;
const int CALLS_PER_CALLER = 200;

using Adder = std::function<Kivo::Int32(Kivo::Int32, Kivo::Int32)>;

// Each of the adders called CALLS_PER_CALLER times from a thread of its own,
// all at once. The counter cpu_us_per_call is the processor time of the
// whole process (user and system) per call: the rows run both sides in
// this one process, so it counts client and server, on every processor the
// process may use. The rows' rates also depend on how fast the machine hands
// each reply and request to the waiting thread; the counter does not.
inline void callFromManyThreads(benchmark::State& state, const std::vector<Adder>& adders)
{
    const auto processMicros = []
    {
        struct rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    };
    const double before = processMicros();
    for (auto _ : state)
    {
        std::vector<std::thread> threads;
        std::atomic<bool> wrong{false};
        for (const Adder& add : adders)
            threads.emplace_back(
                [&add, &wrong]
                {
                    for (Kivo::Int32 i = 0; i < CALLS_PER_CALLER; ++i)
                    {
                        if (add(i, 1) != i + 1)
                            wrong = true;
                    }
                });
        for (std::thread& thread : threads)
            thread.join();
        if (wrong)
        {
            state.SkipWithError("wrong sum");
            break;
        }
    }
    const auto calls = state.iterations() * std::int64_t(adders.size()) * CALLS_PER_CALLER;
    state.SetItemsProcessed(calls);
    if (calls > 0)
        state.counters["cpu_us_per_call"] = (processMicros() - before) / double(calls);
}

} // namespace Bench
} // namespace Kivo

#endif
