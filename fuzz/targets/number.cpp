// Number texts: every parse, and that a parsed integer formats back to a
// text that parses to the same value.

#include "fuzzsupport.h"
#include "kivo/numberformatter.h"
#include "kivo/numberparser.h"

#include <cmath>
#include <cstdlib>

namespace
{

// A text that parse rejects passes. One that it accepts must format to a text that parse accepts
// again with the same value, or the process aborts. Values are compared and not texts, so a
// different spelling of the same number is no failure.
template <class T, class Parse, class Format>
void checkInteger(const std::string& text, Parse parse, Format format)
{
    T value{};
    if (!parse(text, value))
        return;
    T again{};
    if (!parse(format(value), again) || again != value)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Kivo;
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkInteger<int>(
        text, [](const std::string& s, int& v) { return NumberParser::tryParse(s, v); },
        [](int v) { return NumberFormatter::format(v); });
    // Parse and format must use the same base: 255 written in decimal would read back as
    // hexadecimal 255, which is 597.
    checkInteger<unsigned>(
        text, [](const std::string& s, unsigned& v) { return NumberParser::tryParseHex(s, v); },
        [](unsigned v) { return NumberFormatter::formatHex(v); });
    checkInteger<Int64>(
        text, [](const std::string& s, Int64& v) { return NumberParser::tryParse64(s, v); },
        [](Int64 v) { return NumberFormatter::format(v); });
    checkInteger<UInt64>(
        text, [](const std::string& s, UInt64& v) { return NumberParser::tryParseUnsigned64(s, v); },
        [](UInt64 v) { return NumberFormatter::format(v); });
    // This parse and the next are only run; their results are not checked.
    unsigned u = 0;
    (void)NumberParser::tryParseUnsigned(text, u);
    UInt64 h = 0;
    (void)NumberParser::tryParseHex64(text, h);
    double d = 0;
    // Infinities and NaN are left out. A finite value must format to a text that parses, but the
    // two values are not compared.
    if (NumberParser::tryParseFloat(text, d) && std::isfinite(d))
    {
        double again = 0;
        if (!NumberParser::tryParseFloat(NumberFormatter::format(d), again))
            std::abort();
    }
    return 0;
}
