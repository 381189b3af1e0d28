/*
 * Feeds strings of any length to a digest in pieces that an unsigned length can hold, and turns
 * finished digests into hexadecimal text.
 */
#include "kivo/digestengine.h"

#include "hexdigits.h"

#include <limits>

namespace Kivo
{

void DigestEngine::update(const std::string& data)
{
    const char* p = data.data();
    std::size_t left = data.size();
    const std::size_t chunk = std::numeric_limits<unsigned>::max();
    // With a 32-bit unsigned, 5,000,000,000 bytes go as one piece of 4,294,967,295 and a last one
    // of 705,032,705.
    while (left > chunk)
    {
        updateImpl(p, unsigned(chunk));
        p += chunk;
        left -= chunk;
    }
    updateImpl(p, unsigned(left));
}

std::string DigestEngine::digestToHex(const Digest& digest)
{
    std::string result;
    result.reserve(digest.size() * 2);
    for (unsigned char byte : digest)
        HexDigits::appendByte(result, byte);
    return result;
}

} // namespace Kivo
