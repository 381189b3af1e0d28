#ifndef KIVO_BENCH_ADDCALLS_H
#define KIVO_BENCH_ADDCALLS_H

#include "testservice.h"

#include <benchmark/benchmark.h>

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

} // namespace Bench
} // namespace Kivo

#endif
