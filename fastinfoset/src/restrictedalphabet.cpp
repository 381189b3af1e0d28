/*
 * Maps the characters of a restricted alphabet to small indexes and back, by their order in a
 * UTF-8 string. The constructor adds a terminator after the n characters and picks a bit width
 * that leaves room for it.
 */
#include "kivo/fastinfoset/restrictedalphabet.h"

#include "kivo/bugcheck.h"
#include "kivo/textiterator.h"
#include "kivo/utf8encoding.h"

namespace Kivo
{
namespace FastInfoset
{

RestrictedAlphabet::RestrictedAlphabet() : _bitSize(0) {}

RestrictedAlphabet::RestrictedAlphabet(const std::string& utf8Characters)
    : _characters(utf8Characters), _bitSize(0)
{
    KIVO_ASSERT(!utf8Characters.empty());
    UTF8Encoding utf8;
    TextIterator end(utf8Characters);
    for (TextIterator it(utf8Characters, utf8); it != end; ++it)
        _codePoints.push_back(*it);
    std::size_t n = _codePoints.size();
    _codePoints.push_back(0);
    // Indexes 0 to n must fit: three characters take 2 bits, but four take 3, as the terminator is
    // then 4.
    while ((std::size_t(1) << _bitSize) <= n)
        ++_bitSize;
}

int RestrictedAlphabet::charToIndex(int codePoint) const
{
    for (std::size_t i = 0; i < _codePoints.size(); ++i)
    {
        if (_codePoints[i] == codePoint)
            return static_cast<int>(i);
    }
    return -1;
}

int RestrictedAlphabet::indexToChar(int index) const
{
    KIVO_ASSERT(index >= 0 && static_cast<std::size_t>(index) < _codePoints.size());
    return _codePoints[static_cast<std::size_t>(index)];
}

bool RestrictedAlphabet::isEndOfString(int index) const
{
    int n = static_cast<int>(_codePoints.size()) - 1;
    // With four characters both 4 and 7, all three bits set, end a string.
    return index == n || index == (1 << _bitSize) - 1;
}

} // namespace FastInfoset
} // namespace Kivo
