#ifndef KIVO_XSD_TYPES_ELEMENTIMPL_H
#define KIVO_XSD_TYPES_ELEMENTIMPL_H

#include "kivo/xsd/types/abstractelementimpl.h"
#include "kivo/xsd/types/type.h"

namespace Kivo {
namespace XSD {
namespace Types {

// An element declaration with an inline type, or with none: fixup() then
// gives it the built-in anyType.
class ElementImpl : public AbstractElementImpl
{
public:
    ElementImpl();
    ElementImpl(const std::string& id, unsigned minOccurs, unsigned maxOccurs, bool abstract,
                bool blockRestriction, bool blockExtension, bool blockSubstitution,
                const std::string& defaultValue, bool finalRestriction, bool finalExtension,
                const std::string& fixed, bool qualified, const std::string& name, const std::string& nameSpace,
                bool nillable, const QName& substitutionGroup);

    // Sets the inline type, once.
    void setType(Kivo::AutoPtr<Type> pType);

    const Type& type() const override;
    void accept(Visitor& visitor) const override;
    void fixup() override;

protected:
    ~ElementImpl() override;

private:
    Kivo::AutoPtr<const Type> _pType;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
