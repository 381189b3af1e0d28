/*
 * Compares the texts of NumberFormatter with those snprintf gives for the same value and
 * conversion. makeRows builds a table in which each reference text is computed at once, while the
 * formatter call is stored as a function and runs later. That split lets one test run the rows as
 * they are and another change the locale between building and running them. The remaining tests
 * use seeded random doubles, texts written out by hand, very long output and arguments outside the
 * permitted ranges.
 */
#include "kivo/exception.h"
#include "kivo/numberformatter.h"

#include "decimalcommalocale.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace Kivo;

namespace
{

// One formatted text and the text glibc's snprintf gives for the same value
// and conversion, computed in the C locale.
struct Row
{
    std::string expected;
    // Captures its arguments by value, so the call can still run after the loops that made it have
    // ended.
    std::function<std::string()> actual;
};

template <typename... Args> std::string printed(const std::string& format, Args... args)
{
    char buffer[512];
    const int length = std::snprintf(buffer, sizeof(buffer), format.c_str(), args...);
    // A cut reference would look like a formatter failure, so it stops the test instead. The
    // longest text asked for is -DBL_MAX with 62 decimals: sign, 309 digits, point and 62 digits
    // make 373 characters.
    if (length < 0 || length >= static_cast<int>(sizeof(buffer)))
        throw std::runtime_error("reference text does not fit: " + format);
    return buffer;
}

// Every integer operation for T against the conversion with T's length
// modifier ("" for int, "l" for long, "ll" for Int64...).
template <typename T, typename U>
void addIntegerRows(std::vector<Row>& rows, const std::string& length, const std::string& decimal,
                    const std::vector<T>& values)
{
    for (T v : values)
    {
        // %X takes an unsigned argument, so the reference prints the bits of v as U while
        // formatHex gets v itself. For the int -1 both give FFFFFFFF.
        const U bits = static_cast<U>(v);
        rows.push_back({printed("%" + length + decimal, v), [=] { return NumberFormatter::format(v); }});
        rows.push_back({printed("%" + length + "X", bits), [=] { return NumberFormatter::formatHex(v); }});
        // 1 and 63 are the smallest and largest widths accepted. A width is a minimum: INT_MIN
        // with width 4 keeps its 11 characters.
        for (int width : {1, 4, 12, 25, 63})
        {
            rows.push_back({printed("%*" + length + decimal, width, v),
                            [=] { return NumberFormatter::format(v, width); }});
            rows.push_back({printed("%0*" + length + decimal, width, v),
                            [=] { return NumberFormatter::formatZeroPadded(v, width); }});
            rows.push_back({printed("%0*" + length + "X", width, bits),
                            [=] { return NumberFormatter::formatHex(v, width); }});
        }
    }
}

std::vector<Row> makeRows()
{
    std::vector<Row> rows;
    // INT_MIN has the magnitude 2147483648, one more than an int can hold, so negating it as an
    // int would overflow.
    addIntegerRows<int, unsigned>(rows, "", "d", {0, 1, -1, 42, -5, 123456, INT_MIN, INT_MAX});
    addIntegerRows<unsigned, unsigned>(rows, "", "u", {0u, 255u, 4294967295u});
    addIntegerRows<long, unsigned long>(rows, "l", "d", {0L, -42L, LONG_MIN, LONG_MAX});
    addIntegerRows<unsigned long, unsigned long>(rows, "l", "u", {7UL, ULONG_MAX});
    addIntegerRows<Int64, UInt64>(rows, "ll", "d", {0LL, -1LL, LLONG_MIN, LLONG_MAX, 1234567890123LL});
    addIntegerRows<UInt64, UInt64>(rows, "ll", "u", {0ULL, ULLONG_MAX});
    // Every number of digits, at both ends: the digits are written two at a
    // time, and 32-bit magnitudes take their own way.
    std::vector<Int64> lengths;
    std::vector<UInt64> unsignedLengths;
    // The last multiplication gives 10^19, which still fits in 64 unsigned bits, so the loop ends
    // without wrapping. The largest value made, 9 * 10^18, also fits in Int64, as does its
    // negation.
    for (UInt64 power = 1; power <= 1000000000000000000ULL; power *= 10)
    {
        for (UInt64 v : {power - 1, power, power + 1, 2 * power, 9 * power})
        {
            lengths.push_back(Int64(v));
            lengths.push_back(-Int64(v));
            unsignedLengths.push_back(v);
        }
    }
    // Twenty digits are possible only in the unsigned type. The next two values lie on either side
    // of the 32-bit limit.
    unsignedLengths.push_back(10000000000000000000ULL);
    unsignedLengths.push_back(4294967295ULL);
    unsignedLengths.push_back(4294967296ULL);
    addIntegerRows<Int64, UInt64>(rows, "ll", "d", lengths);
    addIntegerRows<UInt64, UInt64>(rows, "ll", "u", unsignedLengths);

    // %.16g changes to an exponent between 1e15 and 1e16, giving 1000000000000000 and 1e+16, and
    // again between 1e-4 and 1e-5, giving 0.0001 and 1e-05. Negative zero must keep its sign.
    const double doubles[] = {0.0,     -0.0,   1.0,      0.1,       1.0 / 3.0,   -2.5,
                              3.0,     1e15,   1e16,     1e-4,      1e-5,        123456.789,
                              0.5,     2.5,    1e300,    -1e-300,   DBL_MAX,     -DBL_MAX,
                              DBL_MIN, 5e-324, HUGE_VAL, -HUGE_VAL, std::nan("")};
    for (double v : doubles)
    {
        rows.push_back({printed("%.16g", v), [=] { return NumberFormatter::format(v); }});
        for (int precision : {0, 1, 2, 6, 31})
            rows.push_back(
                {printed("%#.*f", precision, v), [=] { return NumberFormatter::format(v, precision); }});
        for (int width : {8, 20, 63})
        {
            for (int precision : {0, 2, 7})
                rows.push_back({printed("%#*.*f", width, precision, v),
                                [=] { return NumberFormatter::format(v, width, precision); }});
        }
        // The widest field with the largest precision still below it. 1.0 needs 64 characters
        // here, so the text outgrows the field.
        rows.push_back({printed("%#*.*f", 63, 62, v), [=] { return NumberFormatter::format(v, 63, 62); }});
    }
    const float floats[] = {0.0f, 1.0f / 3.0f, 0.1f, 1e-5f, 16777216.0f, 123456789.0f, FLT_MAX, FLT_MIN};
    for (float v : floats)
        rows.push_back({printed("%.8g", static_cast<double>(v)), [=] { return NumberFormatter::format(v); }});

    int object = 0;
    const void* pointers[] = {nullptr, &object, reinterpret_cast<const void*>(~UIntPtr(0))};
    for (const void* p : pointers)
    {
        // Two hex digits for each byte of a pointer, so null reads as 16 zeros where pointers have
        // 64 bits.
        const UIntPtr bits = reinterpret_cast<UIntPtr>(p);
        rows.push_back({printed("%0*" PRIXPTR, static_cast<int>(2 * sizeof(void*)), bits),
                        [=] { return NumberFormatter::format(p); }});
    }
    return rows;
}

void expectRowsMatch()
{
    const std::vector<Row> rows = makeRows();
    for (const Row& row : rows)
        EXPECT_EQ(row.actual(), row.expected);
}

} // namespace

TEST(NumberFormatter, MatchesCLibraryFormattedOutput)
{
    expectRowsMatch();
}

TEST(NumberFormatter, DoublesMatchCLibraryOnEveryPath)
{
    // Most values are written exactly in integer arithmetic, the others by
    // the full conversion: ties, carries into a further digit, the limits
    // of each path and random values must all read as the C library writes
    // them.
    std::vector<double> values = {0.125,
                                  0.375,
                                  2.5,
                                  3.5,
                                  -0.5,
                                  0.05,
                                  9.5,
                                  99.995,
                                  1e-300,
                                  -1e-300,
                                  0.0049,
                                  -0.0049,
                                  9.9999999999999995e-5,
                                  1e-5,
                                  0.0001,
                                  9999999999999999.0,
                                  1e16,
                                  999999.995,
                                  1.8e19,
                                  1.8446744073709552e19,
                                  1e20,
                                  123456789012345678.0,
                                  4.9e-324,
                                  2.2250738585072014e-308,
                                  0.99999999999999989,
                                  99999999.5,
                                  0.1 + 0.2,
                                  1.0 / 3.0};
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 random(20261217);
    // Each round adds a random bit pattern, unless it is infinity or NaN, and a random 53-bit
    // integer scaled by a power of two from 2^-100 to 2^19. A double holds 53 bits, so the second
    // value is made without rounding.
    for (int i = 0; i < 3000; ++i)
    {
        UInt64 bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof(v));
        if (std::isfinite(v))
            values.push_back(v);
        // Values of every magnitude the exact paths take, with random digits.
        values.push_back(std::ldexp(double(random() >> 11), int(random() % 120) - 100));
    }
    for (double v : values)
    {
        EXPECT_EQ(NumberFormatter::format(v), printed("%.16g", v));
        EXPECT_EQ(NumberFormatter::format(float(v)), printed("%.8g", double(float(v))));
        for (int precision : {0, 1, 2, 3, 6, 9, 15, 19, 20})
            EXPECT_EQ(NumberFormatter::format(v, precision), printed("%#.*f", precision, v));
        EXPECT_EQ(NumberFormatter::format(v, 30, 4), printed("%#*.*f", 30, 4, v));
    }
}

TEST(NumberFormatter, TextIgnoresTheProcessLocale)
{
    // The reference texts are computed while the C locale is still active.
    const std::vector<Row> rows = makeRows();
    DecimalCommaLocale locale;
    // Without the other locale the rows would only repeat the first test, so the test is skipped
    // with the reason.
    if (!locale.active())
        GTEST_SKIP() << locale.reason();
    for (const Row& row : rows)
        EXPECT_EQ(row.actual(), row.expected);
    EXPECT_EQ(NumberFormatter::format(1.5), "1.5");
}

TEST(NumberFormatter, DocumentedTexts)
{
    std::string s;
    // The width counts the sign. Blanks go before it, while zeros go between it and the digits.
    NumberFormatter::append(s, -5, 4);
    EXPECT_EQ(s, "  -5");
    s.clear();
    NumberFormatter::appendZeroPadded(s, -5, 4);
    EXPECT_EQ(s, "-005");

    // Hex digits follow the size of the argument's type: -1 gives 8 digits as int and 16 as Int64.
    // One third shows 16 significant digits as double and 8 as float.
    const struct
    {
        std::string actual;
        const char* expected;
    } cases[] = {
        {NumberFormatter::formatZeroPadded(123456, 2), "123456"},
        {NumberFormatter::formatHex(-1), "FFFFFFFF"},
        {NumberFormatter::formatHex(Int64(-1)), "FFFFFFFFFFFFFFFF"},
        {NumberFormatter::formatHex(255, 4), "00FF"},
        {NumberFormatter::formatHex(0u), "0"},
        {NumberFormatter::formatHex(10u, 2), "0A"},
        {NumberFormatter::format(1.0), "1"},
        {NumberFormatter::format(0.1), "0.1"},
        {NumberFormatter::format(1.0 / 3.0), "0.3333333333333333"},
        {NumberFormatter::format(1.0f / 3.0f), "0.33333334"},
        {NumberFormatter::format(3.0, 0), "3."},
        {NumberFormatter::format(3.0, 2), "3.00"},
        {NumberFormatter::format(3.0, 8, 2), "    3.00"},
        {NumberFormatter::format(4.5, 2), "4.50"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(NumberFormatter, LongFixedTextIsNeverCut)
{
    std::string s = "x";
    NumberFormatter::append(s, 1e300, 31);
    // The x already there, the 301 digits of 1e300, the point and 31 decimals: 334 characters.
    EXPECT_EQ(s.size(), 1u + 301u + 1u + 31u);
    EXPECT_EQ(s.substr(0, 3), "x10");
    EXPECT_EQ(s.substr(s.size() - 32), "." + std::string(31, '0'));
}

TEST(NumberFormatter, ViolatedArgumentChecksAppendNothing)
{
    // Each call breaks at least one rule: a width from 1 to 63, a precision from 0 to 31 when
    // given alone, and a precision below the width when both are given.
    const std::function<void(std::string&)> violations[] = {
        [](std::string& s) { NumberFormatter::append(s, 1, 0); },
        [](std::string& s) { NumberFormatter::append(s, 1L, 64); },
        [](std::string& s) { NumberFormatter::appendZeroPadded(s, UInt64(1), -1); },
        [](std::string& s) { NumberFormatter::appendHex(s, 1u, 64); },
        [](std::string& s) { NumberFormatter::append(s, 1.0, 32); },
        [](std::string& s) { NumberFormatter::append(s, 1.0, -1); },
        [](std::string& s) { NumberFormatter::append(s, 1.0, 8, 8); },
        [](std::string& s) { NumberFormatter::append(s, 1.0, 64, 2); },
        [](std::string& s) { NumberFormatter::append(s, 1.0, 0, 0); },
    };
    for (const auto& violation : violations)
    {
        // Text already present shows that the arguments are checked before anything is written.
        std::string s = "keep";
        EXPECT_THROW(violation(s), AssertionViolationException);
        EXPECT_EQ(s, "keep");
    }
    try
    {
        std::string s;
        NumberFormatter::append(s, 1, 64);
        FAIL();
    }
    catch (const AssertionViolationException& exc)
    {
        // rfind from position 0 can match only at the start, so the message must begin with the
        // failed condition and may go on freely.
        EXPECT_EQ(exc.message().rfind("width > 0 && width < 64 ", 0), 0u) << exc.message();
    }
}
