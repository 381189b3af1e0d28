#include "kivo/numberformatter.h"
#include "kivo/numberparser.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// The number formatter and parser against the C library calls they stand
// in for. Each pair does the same work: one value to text appended to a
// reused string, or one text to a value.

namespace {

const int INT_VALUE = -1234567;
const double DOUBLE_VALUE = 1.0 / 3.0;
const std::string INT_TEXT = "-1234567";
const std::string DOUBLE_TEXT = "0.3333333333333333";

void BM_FormatIntKivo(benchmark::State& state)
{
    std::string s;
    for (auto _ : state)
    {
        s.clear();
        Kivo::NumberFormatter::append(s, INT_VALUE);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_FormatIntKivo);

void BM_FormatIntSnprintf(benchmark::State& state)
{
    std::string s;
    for (auto _ : state)
    {
        char buffer[64];
        s.clear();
        s.append(buffer, static_cast<std::size_t>(std::snprintf(buffer, sizeof(buffer), "%d", INT_VALUE)));
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_FormatIntSnprintf);

void BM_FormatHexZeroPaddedKivo(benchmark::State& state)
{
    std::string s;
    for (auto _ : state)
    {
        s.clear();
        Kivo::NumberFormatter::appendHex(s, 0xBEEFu, 8);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_FormatHexZeroPaddedKivo);

void BM_FormatHexZeroPaddedSnprintf(benchmark::State& state)
{
    std::string s;
    for (auto _ : state)
    {
        char buffer[64];
        s.clear();
        s.append(buffer, static_cast<std::size_t>(std::snprintf(buffer, sizeof(buffer), "%0*X", 8, 0xBEEFu)));
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_FormatHexZeroPaddedSnprintf);

void BM_FormatDoubleKivo(benchmark::State& state)
{
    std::string s;
    for (auto _ : state)
    {
        s.clear();
        Kivo::NumberFormatter::append(s, DOUBLE_VALUE);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_FormatDoubleKivo);

void BM_FormatDoubleSnprintf(benchmark::State& state)
{
    std::string s;
    for (auto _ : state)
    {
        char buffer[64];
        s.clear();
        s.append(buffer,
                 static_cast<std::size_t>(std::snprintf(buffer, sizeof(buffer), "%.16g", DOUBLE_VALUE)));
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_FormatDoubleSnprintf);

void BM_ParseIntKivo(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Kivo::NumberParser::parse(INT_TEXT));
}
BENCHMARK(BM_ParseIntKivo);

void BM_ParseIntStrtol(benchmark::State& state)
{
    for (auto _ : state)
    {
        char* end = nullptr;
        benchmark::DoNotOptimize(std::strtol(INT_TEXT.c_str(), &end, 10));
        benchmark::DoNotOptimize(end);
    }
}
BENCHMARK(BM_ParseIntStrtol);

void BM_ParseDoubleKivo(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Kivo::NumberParser::parseFloat(DOUBLE_TEXT));
}
BENCHMARK(BM_ParseDoubleKivo);

void BM_ParseDoubleStrtod(benchmark::State& state)
{
    for (auto _ : state)
    {
        char* end = nullptr;
        benchmark::DoNotOptimize(std::strtod(DOUBLE_TEXT.c_str(), &end));
        benchmark::DoNotOptimize(end);
    }
}
BENCHMARK(BM_ParseDoubleStrtod);

} // namespace
