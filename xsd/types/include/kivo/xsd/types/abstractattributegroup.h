#ifndef KIVO_XSD_TYPES_ABSTRACTATTRIBUTEGROUP_H
#define KIVO_XSD_TYPES_ABSTRACTATTRIBUTEGROUP_H

#include "kivo/xsd/types/anyattribute.h"
#include "kivo/xsd/types/attributecontent.h"

#include <map>

namespace Kivo {
namespace XSD {
namespace Types {

// An attribute group definition or a reference to one.
class AbstractAttributeGroup : public AttributeContent
{
public:
    using Attributes = std::map<std::string, Kivo::AutoPtr<AttributeContent>>;

    AbstractAttributeGroup(const std::string& id, const std::string& name);

    bool isAny() const override { return false; }
    // The members by name; filled by the group's fixup().
    virtual const Attributes& getAttributes() const = 0;
    virtual bool hasAnyAttribute() const = 0;
    virtual Kivo::AutoPtr<AnyAttribute> getAny() const = 0;
    virtual void add(Kivo::AutoPtr<AttributeContent> pContent) = 0;

protected:
    ~AbstractAttributeGroup() override;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
