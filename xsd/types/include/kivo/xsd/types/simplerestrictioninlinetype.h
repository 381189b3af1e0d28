#ifndef KIVO_XSD_TYPES_SIMPLERESTRICTIONINLINETYPE_H
#define KIVO_XSD_TYPES_SIMPLERESTRICTIONINLINETYPE_H

#include "kivo/xsd/types/simpletype.h"
#include "kivo/xsd/types/simpletypeinheritance.h"

namespace Kivo {
namespace XSD {
namespace Types {

// A restriction of an anonymous simple type written inside it.
class SimpleRestrictionInlineType : public SimpleTypeInheritance
{
public:
    explicit SimpleRestrictionInlineType(const std::string& id);

    // Sets the inline base type, once; it is resolved at once.
    void setType(Kivo::AutoPtr<SimpleType> ptr);

    void accept(Visitor& visitor) const override;
    const std::vector<const Type*>& types() const override { return _types; }
    // Fixes up the inline type; without one it reports a null pointer.
    void fixup() override;
    bool isRestriction() const override { return true; }
    bool isList() const override { return false; }
    bool isUnion() const override { return false; }

protected:
    ~SimpleRestrictionInlineType() override;

private:
    std::vector<const Type*> _types;
    Kivo::AutoPtr<SimpleType> _pInlineType;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
