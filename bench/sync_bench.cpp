/*
 * Measures the cost of an uncontended mutex lock and unlock, and of copying a reference-counted
 * pointer in one to eight threads.
 */
#include "kivo/autoptr.h"
#include "kivo/mutex.h"
#include "kivo/refcountedobject.h"

#include <benchmark/benchmark.h>

namespace
{

void BM_MutexScopedLock(benchmark::State& state)
{
    Kivo::Mutex mutex;
    for (auto _ : state)
    {
        Kivo::Mutex::ScopedLock lock(mutex);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MutexScopedLock);

class Counted : public Kivo::RefCountedObject
{
};

void BM_AutoPtrCopy(benchmark::State& state)
{
    // Each benchmark thread makes its own object, so threads never share a count.
    Kivo::AutoPtr<Counted> p(new Counted);
    for (auto _ : state)
    {
        Kivo::AutoPtr<Counted> copy(p);
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(BM_AutoPtrCopy)->ThreadRange(1, 8);

} // namespace
