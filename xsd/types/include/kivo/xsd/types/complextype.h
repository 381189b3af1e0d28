#ifndef KIVO_XSD_TYPES_COMPLEXTYPE_H
#define KIVO_XSD_TYPES_COMPLEXTYPE_H

#include "kivo/xsd/types/attributecontent.h"
#include "kivo/xsd/types/content.h"
#include "kivo/xsd/types/inheritanceinfo.h"
#include "kivo/xsd/types/type.h"

namespace Kivo {
namespace XSD {
namespace Types {

// A complex type: its derivation, its content model and its attributes.
class ComplexType : public Type
{
public:
    ComplexType(const std::string& id, const std::string& name, bool abstract, bool blockExtension,
                bool blockRestriction, bool finalExtension, bool finalRestriction, bool mixed);

    bool isAbstract() const { return _abstract; }
    bool blockExtension() const { return _blockExtension; }
    bool blockRestriction() const { return _blockRestriction; }
    bool finalExtension() const { return _finalExtension; }
    bool finalRestriction() const { return _finalRestriction; }
    bool mixed() const { return _mixed; }
    // True once an attribute wildcard was added directly to this type.
    bool hasAnyAttribute() const { return _hasAnyAttribute; }

    Kivo::AutoPtr<InheritanceInfo> getParent() const { return _pParent; }
    void setParent(Kivo::AutoPtr<InheritanceInfo> pParent) { _pParent = pParent; }
    Kivo::AutoPtr<Content> getContent() const { return _pContent; }
    void setContent(Kivo::AutoPtr<Content> pContent) { _pContent = pContent; }
    void addAttribute(Kivo::AutoPtr<AttributeContent> pAttribute);
    const std::vector<Kivo::AutoPtr<AttributeContent>>& attributeContent() const { return _attributes; }

    void accept(Visitor& visitor) const override;
    // Fixes up content, derivation and attributes. A type with attributes
    // but neither content nor derivation gets an optional wildcard content.
    void fixup() override;
    const std::vector<const Type*>& parents() const override;
    void createIterator(std::vector<OrderIterator>& list) const override;

protected:
    ~ComplexType() override;

private:
    bool _abstract;
    bool _blockExtension;
    bool _blockRestriction;
    bool _finalExtension;
    bool _finalRestriction;
    bool _mixed;
    Kivo::AutoPtr<InheritanceInfo> _pParent;
    Kivo::AutoPtr<Content> _pContent;
    std::vector<Kivo::AutoPtr<AttributeContent>> _attributes;
    bool _hasAnyAttribute;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
