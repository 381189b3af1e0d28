#include "kivo/fastinfoset/hashvocabulary.h"

namespace Kivo
{
namespace FastInfoset
{

UInt32 vocabularyHash(const std::string& value)
{
    // FNV-1a over the octets.
    UInt32 h = 2166136261u;
    for (char c : value)
    {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

UInt32 vocabularyHash(const QualifiedNameEntry& value)
{
    return (value.prefixId ^ 1000003u) * (value.namespaceId ^ 1000003u) * (value.localNameId ^ 1000003u);
}

} // namespace FastInfoset
} // namespace Kivo
