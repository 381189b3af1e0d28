#ifndef KIVO_XSD_TYPES_INHERITANCEINFO_H
#define KIVO_XSD_TYPES_INHERITANCEINFO_H

#include "kivo/xsd/types/annotatedobject.h"
#include "kivo/xsd/types/qname.h"
#include "kivo/xsd/types/simpletype.h"

namespace Kivo {
namespace XSD {
namespace Types {

// The derivation of a complex type: complexContent or simpleContent, by
// extension or restriction, from a named base or (simpleContent restriction
// only) an inline simple type.
class InheritanceInfo : public AnnotatedObject
{
public:
    InheritanceInfo();

    // Names the base type; clears an earlier resolution.
    void setType(const QName& name);
    // Sets an inline base type, resolved at once. Only for a simpleContent
    // restriction.
    void setRestrictionType(Kivo::AutoPtr<SimpleType> pInline);
    // The resolved base type, or null.
    const Type* type() const;
    const std::vector<const Type*>& parents() const { return _parents; }
    bool getRestriction() const { return _restriction; }
    void setRestriction(bool restriction) { _restriction = restriction; }
    bool getSimpleContent() const { return _simpleContent; }
    void setSimpleContent(bool simpleContent) { _simpleContent = simpleContent; }
    // Resolves the base once and fixes up an inline base.
    void fixup();

    void accept(Visitor& visitor) const override;

protected:
    ~InheritanceInfo() override;

private:
    QName _type;
    bool _restriction;
    bool _simpleContent;
    std::vector<const Type*> _parents;
    Kivo::AutoPtr<SimpleType> _pSimple;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
