#ifndef KIVO_FASTINFOSET_RESTRICTEDALPHABET_H
#define KIVO_FASTINFOSET_RESTRICTEDALPHABET_H

#include "kivo/types.h"

#include <string>
#include <vector>

namespace Kivo
{
namespace FastInfoset
{

// An ordered set of N characters, each written as its index in bitSize()
// bits; index N (and the all-ones value) ends a string.
class RestrictedAlphabet
{
public:
    // An empty alphabet (bit size 0), for the places the format reserves.
    RestrictedAlphabet();
    explicit RestrictedAlphabet(const std::string& utf8Characters);

    const std::string& characters() const { return _characters; }
    int bitSize() const { return _bitSize; }
    // Index of codePoint, N for 0 (the terminator), -1 when absent.
    int charToIndex(int codePoint) const;
    // Code point at index 0..N (0 at N).
    int indexToChar(int index) const;
    bool isEndOfString(int index) const;

private:
    std::string _characters;
    std::vector<Int32> _codePoints;
    Int32 _bitSize;
};

} // namespace FastInfoset
} // namespace Kivo

#endif
