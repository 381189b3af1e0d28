#include "kivo/fastinfoset/hashvocabulary.h"

namespace Kivo
{
namespace FastInfoset
{

UInt32 vocabularyHash(const QualifiedNameEntry& value)
{
    // The high half of a product: the tables pick slots by the low bits.
    UInt64 h = (static_cast<UInt64>(value.prefixId) << 42) ^ (static_cast<UInt64>(value.namespaceId) << 21) ^
               value.localNameId;
    return static_cast<UInt32>((h * 0x9E3779B97F4A7C15ull) >> 32);
}

} // namespace FastInfoset
} // namespace Kivo
