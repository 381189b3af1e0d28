/*
 * Holds the namespace and process style of an attribute wildcard, which goes under the fixed name
 * "*". With no reference kept, fixup() does nothing.
 */
#include "kivo/xsd/types/anyattribute.h"

#include "kivo/xsd/types/visitor.h"

namespace Kivo {
namespace XSD {
namespace Types {

AnyAttribute::AnyAttribute(const std::string& id, const std::string& nameSpace, ProcessStyle style)
    : AttributeContent(id, "*"), _nameSpace(nameSpace), _style(style)
{
}

AnyAttribute::~AnyAttribute() {}

void AnyAttribute::fixup() {}

void AnyAttribute::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
