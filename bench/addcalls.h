#ifndef KIVO_BENCH_ADDCALLS_H
#define KIVO_BENCH_ADDCALLS_H

#include "testservice.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace Kivo
{
namespace Bench
{

// The timed loop of the remote-call benchmarks: add(i, 1) through the proxy
// (or a peer's client) once per iteration, each sum checked.
template <class Calculator> void callAdd(benchmark::State& state, Calculator& proxy)
{
    Kivo::Int32 i = 0;
    for (auto _ : state)
    {
        if (proxy.add(i, 1) != i + 1)
        {
            state.SkipWithError("wrong sum");
            break;
        }
        ++i;
    }
}

// The many-callers rows: each iteration, CALLERS threads make
// CALLS_PER_CALLER calls of add each, caller i through adders[i].
const int CALLERS = 16;
const int CALLS_PER_CALLER = 200;

using Adder = std::function<Kivo::Int32(Kivo::Int32, Kivo::Int32)>;

inline void callFromManyThreads(benchmark::State& state, const std::vector<Adder>& adders)
{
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
    state.SetItemsProcessed(state.iterations() * CALLERS * CALLS_PER_CALLER);
}

} // namespace Bench
} // namespace Kivo

#endif
