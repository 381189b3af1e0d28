/*
 * Represents a simple type whose base or member types come from its content object.
 * Type::iteratorRec climbs through parents, which has no entries while there is no content.
 */
#include "kivo/xsd/types/simpletype.h"

#include "kivo/xsd/types/visitor.h"

namespace Kivo {
namespace XSD {
namespace Types {

SimpleType::SimpleType() {}

SimpleType::SimpleType(const std::string& id, const std::string& name) : Type(id, name) {}

SimpleType::~SimpleType() {}

void SimpleType::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

void SimpleType::fixup()
{
    if (_pContent)
        _pContent->fixup();
}

const std::vector<const Type*>& SimpleType::parents() const
{
    return _pContent ? _pContent->types() : NOPARENTS;
}

// Adds nothing, because a simple type has no child elements to iterate over.
void SimpleType::createIterator(std::vector<OrderIterator>&) const {}

} // namespace Types
} // namespace XSD
} // namespace Kivo
