#ifndef KIVO_XSD_TYPES_UNION_H
#define KIVO_XSD_TYPES_UNION_H

#include "kivo/xsd/types/qname.h"
#include "kivo/xsd/types/simpletype.h"
#include "kivo/xsd/types/simpletypeinheritance.h"

namespace Kivo {
namespace XSD {
namespace Types {

// A union of named and inline member types.
class Union : public SimpleTypeInheritance
{
public:
    using InlineTypes = std::vector<Kivo::AutoPtr<SimpleType>>;

    Union(const std::string& id, const std::vector<QName>& memberTypes);

    const std::vector<QName>& typeReferences() const { return _typeReferences; }
    const InlineTypes& inlineTypes() const { return _inlineTypes; }
    InlineTypes& inlineTypes() { return _inlineTypes; }

    void accept(Visitor& visitor) const override;
    const std::vector<const Type*>& types() const override { return _types; }
    // Resolves anew on every call: the named members in order, then the
    // inline ones.
    void fixup() override;
    bool isRestriction() const override { return false; }
    bool isList() const override { return false; }
    bool isUnion() const override { return true; }

protected:
    ~Union() override;

private:
    std::vector<QName> _typeReferences;
    InlineTypes _inlineTypes;
    std::vector<const Type*> _types;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
