/*
 * Implements a named model group. Its fixup does nothing but pass the call on to the child, and a
 * group without one is left alone.
 */
#include "kivo/xsd/types/group.h"

#include "kivo/xsd/types/visitor.h"

namespace Kivo {
namespace XSD {
namespace Types {

Group::Group(const std::string& id, const std::string& name, unsigned minOccurs, unsigned maxOccurs)
    : AbstractGroup(id, minOccurs, maxOccurs), _name(name)
{
}

Group::~Group() {}

void Group::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

void Group::fixup()
{
    if (_pChild)
        _pChild->fixup();
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
