#include "kivo/fastinfoset/hashvocabulary.h"

namespace Kivo
{
namespace FastInfoset
{

UInt32 vocabularyHash(const QualifiedNameEntry& value)
{
    return (value.prefixId ^ 1000003u) * (value.namespaceId ^ 1000003u) * (value.localNameId ^ 1000003u);
}

} // namespace FastInfoset
} // namespace Kivo
