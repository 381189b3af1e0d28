#ifndef KIVO_XSD_TYPES_ELEMENTTYPEREF_H
#define KIVO_XSD_TYPES_ELEMENTTYPEREF_H

#include "kivo/xsd/types/abstractelementimpl.h"

namespace Kivo {
namespace XSD {
namespace Types {

// An element declaration whose type is named by the type attribute.
class ElementTypeRef : public AbstractElementImpl
{
public:
    ElementTypeRef();
    ElementTypeRef(const std::string& id, unsigned minOccurs, unsigned maxOccurs, bool abstract,
                   bool blockRestriction, bool blockExtension, bool blockSubstitution,
                   const std::string& defaultValue, bool finalRestriction, bool finalExtension,
                   const std::string& fixed, bool qualified, const std::string& name,
                   const std::string& nameSpace, bool nillable, const QName& substitutionGroup,
                   const QName& typeReference);

    const QName& typeReference() const { return _typeReference; }

    const Type& type() const override;
    void accept(Visitor& visitor) const override;
    // Resolves once; the type itself is fixed up by its schema.
    void fixup() override;

protected:
    ~ElementTypeRef() override;

private:
    const Type* _pType;
    QName _typeReference;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
