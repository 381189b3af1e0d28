#include "kivo/fastinfoset/hashvocabulary.h"

#include <cstring>

namespace Kivo
{
namespace FastInfoset
{

UInt32 vocabularyHash(const std::string& value)
{
    // Eight octets at a time, each word mixed in by a multiplication; the
    // tail is read as a shorter word. Every string of a document is hashed
    // when it is written, so this runs once per name and value.
    const char* p = value.data();
    std::size_t n = value.size();
    UInt64 h = 0x9E3779B97F4A7C15ull ^ n;
    for (; n >= 8; p += 8, n -= 8)
    {
        UInt64 w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    if (n > 0)
    {
        UInt64 w = 0;
        std::memcpy(&w, p, n);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    h *= 0xC4CEB9FE1A85EC53ull;
    return static_cast<UInt32>(h >> 32);
}

UInt32 vocabularyHash(const QualifiedNameEntry& value)
{
    return (value.prefixId ^ 1000003u) * (value.namespaceId ^ 1000003u) * (value.localNameId ^ 1000003u);
}

} // namespace FastInfoset
} // namespace Kivo
