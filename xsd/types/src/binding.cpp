/*
 * A binding with a name, left empty by the default constructor, that passes itself to a visitor.
 */
#include "kivo/xsd/types/binding.h"

#include "kivo/xsd/types/visitor.h"

namespace Kivo {
namespace XSD {
namespace Types {

Binding::Binding() {}

Binding::Binding(const std::string& name) : _name(name) {}

Binding::~Binding() {}

void Binding::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
