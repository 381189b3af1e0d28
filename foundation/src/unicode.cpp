/*
 * Looks up the type, category, script and case mappings of a character code. The lookups are
 * binary searches in sorted tables of runs or blocks: find the first entry that starts after the
 * code, step back one, and check that entry. The public methods first pass the code through
 * normalized, so the searches see only 0 to 0x10FFFF. The script depends on the type and category,
 * which properties therefore works out first.
 */
#include "kivo/unicode.h"

#include "unicodetables.h"

#include <algorithm>
#include <iterator>

namespace Kivo
{

namespace
{

// Codes outside the Unicode range are treated as code 0. This also keeps typeOf from stepping back
// before the first run, which a negative code would cause.
int normalized(int ch)
{
    return (ch < 0 || ch > 0x10FFFF) ? 0 : ch;
}

Unicode::CharacterType typeOf(int ch)
{
    using UnicodeTables::CategoryRun;
    const CategoryRun* begin = std::begin(UnicodeTables::categoryRuns);
    const CategoryRun* end = std::end(UnicodeTables::categoryRuns);
    // The last run that starts at or before ch; the first run starts at 0.
    const CategoryRun* it =
        std::upper_bound(begin, end, ch, [](int c, const CategoryRun& run) { return c < run.first; });
    // Runs store only their start, so a run reaches up to the start of the next one and the last
    // run covers the remaining codes.
    return static_cast<Unicode::CharacterType>((it - 1)->type);
}

// Relies on the order of the enumerators: each test takes the types up to its bound that the
// earlier tests left over. Moving an enumerator or swapping two tests would change the category of
// whole groups of types.
Unicode::CharacterCategory categoryOf(Unicode::CharacterType type)
{
    if (type <= Unicode::UCP_SURROGATE)
        return Unicode::UCP_OTHER;
    if (type <= Unicode::UCP_UPPER_CASE_LETTER)
        return Unicode::UCP_LETTER;
    if (type <= Unicode::UCP_NON_SPACING_MARK)
        return Unicode::UCP_MARK;
    if (type <= Unicode::UCP_OTHER_NUMBER)
        return Unicode::UCP_NUMBER;
    if (type <= Unicode::UCP_OPEN_PUNCTUATION)
        return Unicode::UCP_PUNCTUATION;
    if (type <= Unicode::UCP_OTHER_SYMBOL)
        return Unicode::UCP_SYMBOL;
    return Unicode::UCP_SEPARATOR;
}

struct ScriptBlock
{
    // Both bounds belong to the block. The search in scriptOf compares only the first one, so the
    // blocks must stay sorted by it and must not overlap.
    int first;
    int last;
    Unicode::Script script;
};

// Blocks of the listed scripts, sorted. Only letters and marks are looked
// up here.
const ScriptBlock scriptBlocks[] = {
    {0x0000, 0x02AF, Unicode::UCP_LATIN},     {0x02B0, 0x02B8, Unicode::UCP_LATIN},
    {0x02E0, 0x02E4, Unicode::UCP_LATIN},     {0x0300, 0x036F, Unicode::UCP_INHERITED},
    {0x0370, 0x03FF, Unicode::UCP_GREEK},     {0x0400, 0x052F, Unicode::UCP_CYRILLIC},
    {0x0530, 0x058F, Unicode::UCP_ARMENIAN},  {0x0590, 0x05FF, Unicode::UCP_HEBREW},
    {0x0600, 0x06FF, Unicode::UCP_ARABIC},    {0x0750, 0x077F, Unicode::UCP_ARABIC},
    {0x08A0, 0x08FF, Unicode::UCP_ARABIC},    {0x0900, 0x097F, Unicode::UCP_DEVANAGARI},
    {0x0E00, 0x0E7F, Unicode::UCP_THAI},      {0x10A0, 0x10FF, Unicode::UCP_GEORGIAN},
    {0x1100, 0x11FF, Unicode::UCP_HANGUL},    {0x1AB0, 0x1AFF, Unicode::UCP_INHERITED},
    {0x1C80, 0x1C8F, Unicode::UCP_CYRILLIC},  {0x1C90, 0x1CBF, Unicode::UCP_GEORGIAN},
    {0x1D00, 0x1D7F, Unicode::UCP_LATIN},     {0x1DC0, 0x1DFF, Unicode::UCP_INHERITED},
    {0x1E00, 0x1EFF, Unicode::UCP_LATIN},     {0x1F00, 0x1FFF, Unicode::UCP_GREEK},
    {0x20D0, 0x20FF, Unicode::UCP_INHERITED}, {0x2C60, 0x2C7F, Unicode::UCP_LATIN},
    {0x2D00, 0x2D2F, Unicode::UCP_GEORGIAN},  {0x2DE0, 0x2DFF, Unicode::UCP_CYRILLIC},
    {0x2E80, 0x2FDF, Unicode::UCP_HAN},       {0x3005, 0x3005, Unicode::UCP_HAN},
    {0x3007, 0x3007, Unicode::UCP_HAN},       {0x3040, 0x309F, Unicode::UCP_HIRAGANA},
    {0x30A0, 0x30FF, Unicode::UCP_KATAKANA},  {0x3130, 0x318F, Unicode::UCP_HANGUL},
    {0x31F0, 0x31FF, Unicode::UCP_KATAKANA},  {0x3400, 0x4DBF, Unicode::UCP_HAN},
    {0x4E00, 0x9FFF, Unicode::UCP_HAN},       {0xA640, 0xA69F, Unicode::UCP_CYRILLIC},
    {0xA720, 0xA7FF, Unicode::UCP_LATIN},     {0xAB30, 0xAB6F, Unicode::UCP_LATIN},
    {0xAC00, 0xD7AF, Unicode::UCP_HANGUL},    {0xF900, 0xFAFF, Unicode::UCP_HAN},
    {0xFB00, 0xFB06, Unicode::UCP_LATIN},     {0xFB1D, 0xFB4F, Unicode::UCP_HEBREW},
    {0xFB50, 0xFDFF, Unicode::UCP_ARABIC},    {0xFE20, 0xFE2F, Unicode::UCP_INHERITED},
    {0xFE70, 0xFEFF, Unicode::UCP_ARABIC},    {0xFF21, 0xFF3A, Unicode::UCP_LATIN},
    {0xFF41, 0xFF5A, Unicode::UCP_LATIN},     {0xFF66, 0xFF9F, Unicode::UCP_KATAKANA},
    {0x20000, 0x3134F, Unicode::UCP_HAN},
};

Unicode::Script scriptOf(int ch, Unicode::CharacterType type, Unicode::CharacterCategory category)
{
    if (type == Unicode::UCP_UNASSIGNED || type == Unicode::UCP_SURROGATE || type == Unicode::UCP_PRIVATE_USE)
        return Unicode::UCP_UNKNOWN;
    // Digits, punctuation, symbols and the like are common to many scripts, so they get this
    // answer even when they lie inside a listed block.
    if (category != Unicode::UCP_LETTER && category != Unicode::UCP_MARK)
        return Unicode::UCP_COMMON;
    const ScriptBlock* end = std::end(scriptBlocks);
    const ScriptBlock* it = std::upper_bound(std::begin(scriptBlocks), end, ch,
                                             [](int c, const ScriptBlock& block) { return c < block.first; });
    // Blocks leave gaps, so the end needs its own check. A letter at 0x02C0 finds the block 0x02B0
    // to 0x02B8, lies beyond its end and is reported as unknown.
    if (it != std::begin(scriptBlocks) && ch <= (it - 1)->last)
        return (it - 1)->script;
    return Unicode::UCP_UNKNOWN;
}

// Maps ch by the delta of the run that holds it and returns it unchanged if none does. A run may
// cover only every stride-th code: with first 0x100, stride 2 and delta 1, 0x102 is at distance 2
// and becomes 0x103, while 0x103 is at distance 3 and stays. The stride must not be 0.
template <std::size_t N> int mapCase(int ch, const UnicodeTables::CaseRun (&runs)[N])
{
    using UnicodeTables::CaseRun;
    // The runs hold consecutive entries of a sorted list, so they do not
    // overlap: only the last run that starts at or before ch can hold it.
    const CaseRun* it = std::upper_bound(std::begin(runs), std::end(runs), ch,
                                         [](int c, const CaseRun& run) { return c < run.first; });
    if (it == std::begin(runs))
        return ch;
    const CaseRun& run = *(it - 1);
    if (ch <= run.last && (ch - run.first) % run.stride == 0)
        return ch + run.delta;
    return ch;
}

} // namespace

void Unicode::properties(int ch, CharacterProperties& props)
{
    ch = normalized(ch);
    // The order matters: the category is derived from the type, and the script from both.
    props.type = typeOf(ch);
    props.category = categoryOf(props.type);
    props.script = scriptOf(ch, props.type, props.category);
}

bool Unicode::isLower(int ch)
{
    return typeOf(normalized(ch)) == UCP_LOWER_CASE_LETTER;
}

bool Unicode::isUpper(int ch)
{
    return typeOf(normalized(ch)) == UCP_UPPER_CASE_LETTER;
}

int Unicode::toLower(int ch)
{
    // A code out of range is mapped as code 0 and is not handed back unchanged.
    return mapCase(normalized(ch), UnicodeTables::lowerRuns);
}

int Unicode::toUpper(int ch)
{
    return mapCase(normalized(ch), UnicodeTables::upperRuns);
}

} // namespace Kivo
