#ifndef KIVO_XSD_TYPES_ATTRIBUTEGROUPREF_H
#define KIVO_XSD_TYPES_ATTRIBUTEGROUPREF_H

#include "kivo/xsd/types/abstractattributegroup.h"
#include "kivo/xsd/types/qname.h"

namespace Kivo {
namespace XSD {
namespace Types {

// A reference to an attribute group; its name is the reference's local
// name. The group accessors forward to the resolved group.
class AttributeGroupRef : public AbstractAttributeGroup
{
public:
    AttributeGroupRef(const std::string& id, const QName& reference);

    const QName& reference() const { return _reference; }
    // The resolved group, or null before fixup().
    const AbstractAttributeGroup* group() const { return _pGroup; }

    const Attributes& getAttributes() const override;
    bool hasAnyAttribute() const override;
    Kivo::AutoPtr<AnyAttribute> getAny() const override;
    // Always throws Kivo::NoPermissionException.
    void add(Kivo::AutoPtr<AttributeContent> pContent) override;

    // Asserts that the reference is resolved.
    void accept(Visitor& visitor) const override;
    void fixup() override;

protected:
    ~AttributeGroupRef() override;

private:
    const AbstractAttributeGroup& target() const;

    QName _reference;
    const AbstractAttributeGroup* _pGroup;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
