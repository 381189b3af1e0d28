#include "kivo/numberformatter.h"
#include "kivo/numberparser.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

// The number formatter and parser against the C library calls they stand
// in for. Each pair does the same work: one value to text appended to a
// reused string, or one text to a value. The values pass through opaque()
// so that no side is computed at compile time.

namespace
{

const int INT_VALUE = -1234567;
const double DOUBLE_VALUE = 1.0 / 3.0;
const std::string INT_TEXT = "-1234567";

// Texts of 1 to 17 significant digits, with signs and exponents, as
// configuration files, messages and the formatter give them.
const std::vector<std::string> DOUBLE_TEXTS = {
    "7",
    "-3",
    "42",
    "+0.5",
    "-0.25",
    "1e3",
    "2.5E-3",
    "100",
    "-1.75",
    "3.14159",
    "0.1",
    "65535",
    "-273.15",
    "6.02214076e23",
    "1.602176634e-19",
    "299792458",
    "-0.000123",
    "12345.6789",
    "9.81",
    "1e-7",
    "-4.4e+10",
    "0.3333333333333333",
    "2.718281828459045",
    "123456789012",
    "0.30000000000000004",
    "1.7976931348623157e+308",
    "-2.2250738585072014e-308",
    "0.10000000000000001",
    "5e-324",
    "-98765.432101234567",
    "3.1415926535897931",
    "1234567890123456.7",
};

// The texts of a round trip: seventeen significant digits.
std::vector<std::string> roundTripTexts()
{
    const double values[] = {
        1.0 / 3,    2.0 / 3,   3.141592653589793,   2.718281828459045, 0.1,       -0.7,
        1e-300 / 3, 12345.678, -1.4142135623730951, 6.02214076e23,     1e100 / 7, -9.3e-12,
        0.2 + 0.1,  1.0 / 7,   -123456.789,         4.0 / 9e15};
    std::vector<std::string> texts;
    for (double value : values)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof(buffer), "%.17g", value);
        texts.emplace_back(buffer);
    }
    return texts;
}

const std::vector<std::string> ROUND_TRIP_TEXTS = roundTripTexts();

// The value, hidden from the optimizer: read back through a volatile copy.
// (benchmark::DoNotOptimize on a by-value double lets GCC read a slot it
// never wrote.)
template <typename T> T opaque(T value)
{
    volatile T copy = value;
    return copy;
}

template <typename... Args> void appendPrinted(std::string& s, const char* format, Args... args)
{
    char buffer[64];
    s.append(buffer, static_cast<std::size_t>(std::snprintf(buffer, sizeof(buffer), format, args...)));
}

template <typename T, typename... Args> void appendToChars(std::string& s, T value, Args... args)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, args...);
    s.append(buffer, result.ptr);
}

template <typename T> T fromChars(const std::string& s)
{
    T value{};
    std::from_chars(s.data(), s.data() + s.size(), value);
    return value;
}

// from_chars held to the parser's contract, the same work: white space may
// precede the number and a '+' its digits, the whole text must be the
// number, and anything else is an error.
template <typename T> T fromCharsWhole(const std::string& s)
{
    const char* p = s.data();
    const char* const end = p + s.size();
    while (p != end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    if (end - p > 1 && *p == '+' && p[1] != '-')
        ++p;
    T value{};
    const auto result = std::from_chars(p, end, value);
    if (result.ec != std::errc() || result.ptr != end)
        throw std::invalid_argument(s);
    return value;
}

void BM_Format(benchmark::State& state, void (*appendFn)(std::string&))
{
    std::string s;
    for (auto _ : state)
    {
        s.clear();
        appendFn(s);
        benchmark::DoNotOptimize(s.data());
    }
}

BENCHMARK_CAPTURE(BM_Format, IntKivo,
                  [](std::string& s) { Kivo::NumberFormatter::append(s, opaque(INT_VALUE)); });
BENCHMARK_CAPTURE(BM_Format, IntToChars, [](std::string& s) { appendToChars(s, opaque(INT_VALUE)); });
BENCHMARK_CAPTURE(BM_Format, IntSnprintf, [](std::string& s) { appendPrinted(s, "%d", opaque(INT_VALUE)); });
BENCHMARK_CAPTURE(BM_Format, HexZeroPaddedKivo,
                  [](std::string& s) { Kivo::NumberFormatter::appendHex(s, opaque(0xBEEFu), 8); });
BENCHMARK_CAPTURE(BM_Format, HexZeroPaddedSnprintf,
                  [](std::string& s) { appendPrinted(s, "%0*X", 8, opaque(0xBEEFu)); });
BENCHMARK_CAPTURE(BM_Format, DoubleKivo,
                  [](std::string& s) { Kivo::NumberFormatter::append(s, opaque(DOUBLE_VALUE)); });
// The same text as the formatter's: sixteen significant digits.
BENCHMARK_CAPTURE(BM_Format, DoubleToChars,
                  [](std::string& s)
                  { appendToChars(s, opaque(DOUBLE_VALUE), std::chars_format::general, 16); });
BENCHMARK_CAPTURE(BM_Format, DoubleSnprintf,
                  [](std::string& s) { appendPrinted(s, "%.16g", opaque(DOUBLE_VALUE)); });
BENCHMARK_CAPTURE(BM_Format, FixedKivo,
                  [](std::string& s) { Kivo::NumberFormatter::append(s, opaque(DOUBLE_VALUE), 2); });
BENCHMARK_CAPTURE(BM_Format, FixedToChars,
                  [](std::string& s)
                  { appendToChars(s, opaque(DOUBLE_VALUE), std::chars_format::fixed, 2); });
BENCHMARK_CAPTURE(BM_Format, FixedSnprintf,
                  [](std::string& s) { appendPrinted(s, "%#.*f", 2, opaque(DOUBLE_VALUE)); });

template <typename T>
void BM_Parse(benchmark::State& state, T (*parseFn)(const std::string&), const std::string* pText)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(parseFn(*pText));
}

BENCHMARK_CAPTURE(BM_Parse, IntKivo, &Kivo::NumberParser::parse, &INT_TEXT);
BENCHMARK_CAPTURE(
    BM_Parse, IntStrtol, +[](const std::string& s) { return std::strtol(s.c_str(), nullptr, 10); },
    &INT_TEXT);
BENCHMARK_CAPTURE(
    BM_Parse, IntFromChars, +[](const std::string& s) { return fromCharsWhole<int>(s); }, &INT_TEXT);
// The bare conversion, which checks neither white space nor the text's end.
BENCHMARK_CAPTURE(
    BM_Parse, IntBareFromChars, +[](const std::string& s) { return fromChars<int>(s); }, &INT_TEXT);
// Each iteration reads every text of the table once.
template <typename T>
void BM_ParseAll(benchmark::State& state, T (*parseFn)(const std::string&),
                 const std::vector<std::string>* pTexts)
{
    for (auto _ : state)
    {
        for (const std::string& text : *pTexts)
            benchmark::DoNotOptimize(parseFn(text));
    }
}

double parseDoubleKivo(const std::string& s)
{
    return Kivo::NumberParser::parseFloat(s);
}

double parseDoubleStrtod(const std::string& s)
{
    return std::strtod(s.c_str(), nullptr);
}

double parseDoubleFromChars(const std::string& s)
{
    return fromCharsWhole<double>(s);
}

double parseDoubleBareFromChars(const std::string& s)
{
    return fromChars<double>(s);
}

BENCHMARK_CAPTURE(BM_ParseAll, DoubleKivo, &parseDoubleKivo, &DOUBLE_TEXTS);
BENCHMARK_CAPTURE(BM_ParseAll, DoubleStrtod, &parseDoubleStrtod, &DOUBLE_TEXTS);
BENCHMARK_CAPTURE(BM_ParseAll, DoubleFromChars, &parseDoubleFromChars, &DOUBLE_TEXTS);
BENCHMARK_CAPTURE(BM_ParseAll, DoubleBareFromChars, &parseDoubleBareFromChars, &DOUBLE_TEXTS);
BENCHMARK_CAPTURE(BM_ParseAll, RoundtripKivo, &parseDoubleKivo, &ROUND_TRIP_TEXTS);
BENCHMARK_CAPTURE(BM_ParseAll, RoundtripFromChars, &parseDoubleFromChars, &ROUND_TRIP_TEXTS);

} // namespace
