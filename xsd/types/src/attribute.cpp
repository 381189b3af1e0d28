/*
 * An attribute declaration that holds its own type object. fixup() completes it: without a type it
 * takes anySimpleType from the registry, otherwise it passes the call on to the type it has.
 */
#include "kivo/xsd/types/attribute.h"

#include "kivo/xsd/types/qname.h"
#include "kivo/xsd/types/simpletype.h"
#include "kivo/xsd/types/typesmanager.h"
#include "kivo/xsd/types/visitor.h"
#include "kivo/xsd/types/xsdexception.h"

namespace Kivo
{
namespace XSD
{
namespace Types
{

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
    {
        // A declaration without any type has the built-in anySimpleType, as
        // one of an element has anyType.
        const SimpleType* pAnySimpleType = dynamic_cast<const SimpleType*>(TypesManager::instance().getType(
            QName(TypesManager::XSD_TYPE_ANYSIMPLETYPE, TypesManager::XSD_NAMESPACE)));
        // The cast gives null both for a failed lookup and for a type that isn't simple, so one
        // test covers the two cases.
        if (!pAnySimpleType)
            throw InvalidTypeException("Attribute type references no type!");
        _pType = Kivo::AutoPtr<SimpleType>(const_cast<SimpleType*>(pAnySimpleType), true);
        // The built-in type needs no fixup() here, as the built-in schema creates its types
        // already resolved.
        return;
    }
    _pType->fixup();
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
