/*
 * Implements an element declaration that carries its own inline type, or none at all. The type is
 * set at most once, before fixup. fixup then prepares that type, or falls back to the registry's
 * anyType, and type() has something to return.
 */
#include "kivo/xsd/types/elementimpl.h"

#include "kivo/bugcheck.h"
#include "kivo/xsd/types/typesmanager.h"
#include "kivo/xsd/types/visitor.h"

namespace Kivo {
namespace XSD {
namespace Types {

ElementImpl::ElementImpl() {}

ElementImpl::ElementImpl(const std::string& id, unsigned minOccurs, unsigned maxOccurs, bool abstract,
                         bool blockRestriction, bool blockExtension, bool blockSubstitution,
                         const std::string& defaultValue, bool finalRestriction, bool finalExtension,
                         const std::string& fixed, bool qualified, const std::string& name,
                         const std::string& nameSpace, bool nillable, const QName& substitutionGroup)
    : AbstractElementImpl(id, minOccurs, maxOccurs, abstract, blockRestriction, blockExtension, blockSubstitution,
                          defaultValue, finalRestriction, finalExtension, fixed, qualified, name, nameSpace,
                          nillable, substitutionGroup)
{
}

ElementImpl::~ElementImpl() {}

void ElementImpl::setType(Kivo::AutoPtr<Type> pType)
{
    // A second type fails this assertion, and so does one set after fixup, because the fallback
    // may have filled _pType by then.
    KIVO_ASSERT(!_pType);
    // Passing true takes a further reference, since the caller's pointer still releases its own.
    _pType = Kivo::AutoPtr<const Type>(pType.get(), true);
}

const Type& ElementImpl::type() const
{
    // An element declared without a type has nothing to return until fixup has run.
    KIVO_ASSERT_NOT_NULL(_pType);
    return *_pType;
}

void ElementImpl::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

void ElementImpl::fixup()
{
    if (_pType)
    {
        // The inline type belongs to this element alone.
        const_cast<Type*>(_pType.get())->fixup();
        return;
    }
    // A declaration without any type has the built-in anyType.
    const Type* pAnyType =
        TypesManager::instance().getType(QName(TypesManager::XSD_TYPE_ANYTYPE, TypesManager::XSD_NAMESPACE));
    _pType = Kivo::AutoPtr<const Type>(pAnyType, true);
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
