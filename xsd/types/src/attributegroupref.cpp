/*
 * Stands for an attribute group defined elsewhere. fixup() looks the group up by its qualified
 * name, and the getters forward to it, so they and accept() assert that it has been found. add()
 * throws, because a reference has no members of its own.
 */
#include "kivo/xsd/types/attributegroupref.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/xsd/types/typesmanager.h"
#include "kivo/xsd/types/visitor.h"
#include "kivo/xsd/types/xsdexception.h"
#include "reference.h"

namespace Kivo
{
namespace XSD
{
namespace Types
{

AttributeGroupRef::AttributeGroupRef(const std::string& id, const QName& reference)
    : AbstractAttributeGroup(id, reference.name()), _reference(reference), _pGroup(nullptr)
{
}

AttributeGroupRef::~AttributeGroupRef() {}

const AbstractAttributeGroup& AttributeGroupRef::target() const
{
    KIVO_ASSERT(_pGroup);
    return *_pGroup;
}

const AbstractAttributeGroup::Attributes& AttributeGroupRef::getAttributes() const
{
    return target().getAttributes();
}

bool AttributeGroupRef::hasAnyAttribute() const
{
    return target().hasAnyAttribute();
}

Kivo::AutoPtr<AnyAttribute> AttributeGroupRef::getAny() const
{
    return target().getAny();
}

void AttributeGroupRef::add(Kivo::AutoPtr<AttributeContent>)
{
    throw Kivo::NoPermissionException("Adding attributes to refs not allowed!");
}

void AttributeGroupRef::accept(Visitor& visitor) const
{
    KIVO_ASSERT(_pGroup);
    visitor.visit(*this);
}

void AttributeGroupRef::fixup()
{
    // Once the target is set, further calls leave it as it is.
    if (_pGroup)
        return;
    _pGroup = resolveReference<InvalidTypeException>(*this, &TypesManager::getAttributeGroup, _reference,
                                                     "AttributeGroupRef references invalid attribute group:");
    // The target must be a definition. The getters forward to whatever _pGroup points to, so
    // references that lead to each other would call one another without end.
    if (dynamic_cast<const AttributeGroupRef*>(_pGroup))
        throw XSDException(
            "AttributeGroupRef can't reference another AttributeGroupRef: possible infinite recursion");
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
