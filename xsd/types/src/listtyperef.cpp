/*
 * Implements a list type whose item type is given by name; fixup resolves it into _types once, and
 * later calls keep the result.
 */
#include "kivo/xsd/types/listtyperef.h"

#include "kivo/xsd/types/visitor.h"
#include "reference.h"

namespace Kivo
{
namespace XSD
{
namespace Types
{

ListTypeRef::ListTypeRef(const std::string& id, const QName& itemType) : AbstractList(id), _itemType(itemType)
{
}

ListTypeRef::~ListTypeRef() {}

void ListTypeRef::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

void ListTypeRef::fixup()
{
    resolveTypeOnce(*this, _itemType, _types);
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
