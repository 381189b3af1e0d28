#include "kivo/xsd/types/attribute.h"

#include "kivo/xsd/types/visitor.h"
#include "kivo/xsd/types/xsdexception.h"

namespace Kivo {
namespace XSD {
namespace Types {

Attribute::Attribute(const std::string& id, const std::string& name, const std::string& nameSpace,
                     const std::string& fixed, const std::string& defaultValue, bool qualified, Usage usage)
    : AbstractAttribute(id, name), _nameSpace(nameSpace), _fixed(fixed), _default(defaultValue),
      _qualified(qualified), _usage(usage)
{
}

Attribute::~Attribute() {}

void Attribute::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

void Attribute::fixup()
{
    if (!_pType)
        throw InvalidTypeException("Attribute type references no type!");
    _pType->fixup();
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
