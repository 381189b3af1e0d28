#ifndef KIVO_XSD_TYPES_ATTRIBUTEGROUP_H
#define KIVO_XSD_TYPES_ATTRIBUTEGROUP_H

#include "kivo/xsd/types/abstractattributegroup.h"

#include <vector>

namespace Kivo {
namespace XSD {
namespace Types {

// An attribute group definition. Members wait in the order added until
// fixup() resolves them and files them under their resolved names.
class AttributeGroup : public AbstractAttributeGroup
{
public:
    AttributeGroup(const std::string& id, const std::string& name);

    const Attributes& getAttributes() const override { return _attributes; }
    bool hasAnyAttribute() const override { return !_pAny.isNull(); }
    Kivo::AutoPtr<AnyAttribute> getAny() const override { return _pAny; }
    // A wildcard replaces the group's earlier one; others wait for fixup().
    void add(Kivo::AutoPtr<AttributeContent> pContent) override;
    // The members in the order added, before fixup() files them.
    const std::vector<Kivo::AutoPtr<AttributeContent>>& pending() const { return _pending; }

    void accept(Visitor& visitor) const override;
    // Rejects duplicate names and a group that contains itself through
    // group references.
    void fixup() override;

protected:
    ~AttributeGroup() override;

private:
    bool reaches(const AbstractAttributeGroup* pGroup, std::vector<const AbstractAttributeGroup*>& seen) const;

    Attributes _attributes;
    Kivo::AutoPtr<AnyAttribute> _pAny;
    std::vector<Kivo::AutoPtr<AttributeContent>> _pending;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
