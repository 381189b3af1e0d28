#ifndef KIVO_XSD_TYPES_SIMPLERESTRICTION_H
#define KIVO_XSD_TYPES_SIMPLERESTRICTION_H

#include "kivo/xsd/types/qname.h"
#include "kivo/xsd/types/simpletypeinheritance.h"

namespace Kivo {
namespace XSD {
namespace Types {

// A restriction of a base type named by qualified name.
class SimpleRestriction : public SimpleTypeInheritance
{
public:
    SimpleRestriction(const std::string& id, const QName& baseType);

    const QName& baseTypeRef() const { return _baseType; }

    void accept(Visitor& visitor) const override;
    const std::vector<const Type*>& types() const override { return _types; }
    // Resolves the base once.
    void fixup() override;
    bool isRestriction() const override { return true; }
    bool isList() const override { return false; }
    bool isUnion() const override { return false; }

protected:
    ~SimpleRestriction() override;

private:
    QName _baseType;
    std::vector<const Type*> _types;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
