/*
 * Holds a notation's name with its public and system identifiers. They are stored unchecked; it is
 * Schema that refuses an empty name.
 */
#include "kivo/xsd/types/notation.h"

#include "kivo/xsd/types/visitor.h"

namespace Kivo {
namespace XSD {
namespace Types {

Notation::Notation(const std::string& id, const std::string& name, const std::string& publicId,
                   const std::string& systemId)
    : AnnotatedObject(id), _name(name), _public(publicId), _system(systemId)
{
}

Notation::~Notation() {}

void Notation::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
