/*
 * Stands for an attribute declared elsewhere and answers for it by forwarding to the target. The
 * target comes from the second constructor or from the registry lookup in fixup(); until then the
 * forwarding getters fail their assertion.
 */
#include "kivo/xsd/types/attributeref.h"

#include "kivo/bugcheck.h"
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

namespace
{

const char* const REF_TO_REF =
    "AttributeRef can't reference another AttributeRef: possible infinite recursion";

} // namespace

// The base gets an empty name because name() is overridden to return the target's.
AttributeRef::AttributeRef(const std::string& id, const QName& reference)
    : AbstractAttribute(id, ""), _reference(reference), _pAttr(nullptr)
{
}

// For callers that already have the declaration, such as createBuiltinSchema(); fixup() then has
// nothing to look up. The pointer is plain, so the declaration must outlive this reference.
AttributeRef::AttributeRef(const std::string& id, const QName& reference, const AbstractAttribute* pAttr)
    : AbstractAttribute(id, ""), _reference(reference), _pAttr(pAttr)
{
    KIVO_ASSERT_NOT_NULL(pAttr);
    if (dynamic_cast<const AttributeRef*>(pAttr))
        throw XSDException(REF_TO_REF);
}

AttributeRef::~AttributeRef() {}

const AbstractAttribute& AttributeRef::target() const
{
    KIVO_ASSERT(_pAttr);
    return *_pAttr;
}

const std::string& AttributeRef::name() const
{
    return target().name();
}

const std::string& AttributeRef::defaultValue() const
{
    return target().defaultValue();
}

const std::string& AttributeRef::fixedValue() const
{
    return target().fixedValue();
}

bool AttributeRef::qualifiedForm() const
{
    return target().qualifiedForm();
}

const SimpleType* AttributeRef::type() const
{
    return target().type();
}

AbstractAttribute::Usage AttributeRef::usage() const
{
    return target().usage();
}

const std::string& AttributeRef::nameSpace() const
{
    // Read from the reference's own qualified name, so unlike name() it works before the target is
    // known.
    return _reference.getNamespace();
}

void AttributeRef::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

void AttributeRef::fixup()
{
    if (_pAttr)
        return;
    _pAttr = resolveReference<InvalidTypeException>(*this, &TypesManager::getAttribute, _reference,
                                                    "AttributeRef references invalid attribute:");
    // Forwarding through a chain of references could run in a circle.
    if (dynamic_cast<const AttributeRef*>(_pAttr))
        throw XSDException(REF_TO_REF);
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
