/*
 * Restricts a simple type that is given by name. The constructor only stores the name; fixup
 * resolves it into _types, so the base type has to be available by then.
 */
#include "kivo/xsd/types/simplerestriction.h"

#include "kivo/xsd/types/visitor.h"
#include "reference.h"

namespace Kivo
{
namespace XSD
{
namespace Types
{

SimpleRestriction::SimpleRestriction(const std::string& id, const QName& baseType)
    : SimpleTypeInheritance(id), _baseType(baseType)
{
}

SimpleRestriction::~SimpleRestriction() {}

void SimpleRestriction::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

void SimpleRestriction::fixup()
{
    resolveTypeOnce(*this, _baseType, _types);
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
