/*
 * Implements an element declaration whose type is given by name. The name is kept from
 * construction, and fixup looks it up in the registry once; type() can be used only after that.
 * The type found belongs to the schema that declares it, so it isn't fixed up from here, whereas
 * ElementImpl does prepare its inline type.
 */
#include "kivo/xsd/types/elementtyperef.h"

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

ElementTypeRef::ElementTypeRef() : _pType(nullptr) {}

ElementTypeRef::ElementTypeRef(const std::string& id, unsigned minOccurs, unsigned maxOccurs, bool abstract,
                               bool blockRestriction, bool blockExtension, bool blockSubstitution,
                               const std::string& defaultValue, bool finalRestriction, bool finalExtension,
                               const std::string& fixed, bool qualified, const std::string& name,
                               const std::string& nameSpace, bool nillable, const QName& substitutionGroup,
                               const QName& typeReference)
    : AbstractElementImpl(id, minOccurs, maxOccurs, abstract, blockRestriction, blockExtension,
                          blockSubstitution, defaultValue, finalRestriction, finalExtension, fixed, qualified,
                          name, nameSpace, nillable, substitutionGroup),
      _pType(nullptr), _typeReference(typeReference)
{
}

ElementTypeRef::~ElementTypeRef() {}

const Type& ElementTypeRef::type() const
{
    // Calling this too early fails an assertion, while ElementRef throws an exception in the same
    // situation.
    KIVO_ASSERT_NOT_NULL(_pType);
    return *_pType;
}

void ElementTypeRef::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

void ElementTypeRef::fixup()
{
    if (_pType)
        return;
    // A failed lookup throws and leaves _pType null. The message carries only the local name: for
    // a type called price it reads "Failed to resolve type reference price".
    _pType = resolveReference<NullTypeException>(*this, &TypesManager::getType, _typeReference,
                                                 "Failed to resolve type reference ");
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
