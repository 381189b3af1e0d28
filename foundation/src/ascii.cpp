#include "kivo/ascii.h"

#include <array>

namespace Kivo {

namespace {

struct CodeRange
{
    int first;
    int last;
    int properties;
};

constexpr int PUNCT = Ascii::CHAR_PUNCT | Ascii::CHAR_GRAPH | Ascii::CHAR_PRINT;
constexpr int UPPER = Ascii::CHAR_ALPHA | Ascii::CHAR_UPPER | Ascii::CHAR_GRAPH | Ascii::CHAR_PRINT;
constexpr int LOWER = Ascii::CHAR_ALPHA | Ascii::CHAR_LOWER | Ascii::CHAR_GRAPH | Ascii::CHAR_PRINT;

// The classes of the C locale, range by range.
constexpr CodeRange RANGES[] = {
    {0, 8, Ascii::CHAR_CONTROL},
    {9, 13, Ascii::CHAR_CONTROL | Ascii::CHAR_SPACE}, // HT LF VT FF CR
    {14, 31, Ascii::CHAR_CONTROL},
    {32, 32, Ascii::CHAR_SPACE | Ascii::CHAR_PRINT},
    {33, 47, PUNCT},
    {48, 57, Ascii::CHAR_DIGIT | Ascii::CHAR_HEXDIGIT | Ascii::CHAR_GRAPH | Ascii::CHAR_PRINT},
    {58, 64, PUNCT},
    {65, 70, UPPER | Ascii::CHAR_HEXDIGIT},
    {71, 90, UPPER},
    {91, 96, PUNCT},
    {97, 102, LOWER | Ascii::CHAR_HEXDIGIT},
    {103, 122, LOWER},
    {123, 126, PUNCT},
    {127, 127, Ascii::CHAR_CONTROL}, // DEL
};

constexpr std::array<int, 128> makeTable()
{
    std::array<int, 128> table{};
    for (const CodeRange& range : RANGES)
    {
        for (int ch = range.first; ch <= range.last; ++ch)
            table[static_cast<std::size_t>(ch)] = range.properties;
    }
    return table;
}

} // namespace

// A constant expression, so the table is ready before any dynamic
// initialisation that might classify characters.
const std::array<int, 128> Ascii::CHARACTER_PROPERTIES = makeTable();

} // namespace Kivo
