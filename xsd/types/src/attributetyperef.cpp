/*
 * An attribute declaration that gives its type by name. The first constructor leaves _pType null
 * until fixup() finds the type in the registry; the second takes a type that is already resolved
 * and asserts that there is one.
 */
#include "kivo/xsd/types/attributetyperef.h"

#include "kivo/bugcheck.h"
#include "kivo/xsd/types/simpletype.h"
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

AttributeTypeRef::AttributeTypeRef(const std::string& id, const std::string& name,
                                   const std::string& nameSpace, const QName& typeReference,
                                   const std::string& fixed, const std::string& defaultValue, bool qualified,
                                   Usage usage)
    : AbstractAttribute(id, name), _nameSpace(nameSpace), _typeReference(typeReference), _fixed(fixed),
      _default(defaultValue), _qualified(qualified), _usage(usage), _pType(nullptr)
{
}

AttributeTypeRef::AttributeTypeRef(const std::string& id, const std::string& name,
                                   const std::string& nameSpace, const QName& typeReference,
                                   const SimpleType* pType, const std::string& fixed,
                                   const std::string& defaultValue, bool qualified, Usage usage)
    : AbstractAttribute(id, name), _nameSpace(nameSpace), _typeReference(typeReference), _fixed(fixed),
      _default(defaultValue), _qualified(qualified), _usage(usage), _pType(pType)
{
    KIVO_ASSERT_NOT_NULL(_pType);
}

AttributeTypeRef::~AttributeTypeRef() {}

void AttributeTypeRef::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

void AttributeTypeRef::fixup()
{
    // Set by the second constructor or by an earlier call; either way there is nothing left to
    // look up.
    if (_pType)
        return;
    const Type* pType = resolveReference<NullTypeException>(*this, &TypesManager::getType, _typeReference,
                                                            "Referenced type not found:");
    // The registry lookup returns the general Type, so the kind has to be checked here: an
    // attribute's value is plain text and can't have a complex type.
    const SimpleType* pSimple = dynamic_cast<const SimpleType*>(pType);
    if (!pSimple)
        throw InvalidTypeException("AttributeTypeRef type reference to complex type. Simple type required:" +
                                   _typeReference.name());
    // Stored only after the check. Had a complex type been kept before the throw, the next call
    // would return at the top as if all were resolved.
    _pType = pSimple;
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
