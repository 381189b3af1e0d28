#ifndef KIVO_XSD_TYPES_ATTRIBUTEREF_H
#define KIVO_XSD_TYPES_ATTRIBUTEREF_H

#include "kivo/xsd/types/abstractattribute.h"
#include "kivo/xsd/types/qname.h"

namespace Kivo {
namespace XSD {
namespace Types {

class TypesManager;

// A reference to a global attribute declaration. Everything but nameSpace()
// forwards to the resolved declaration and asserts that it is resolved.
class AttributeRef : public AbstractAttribute
{
public:
    AttributeRef(const std::string& id, const QName& reference);

    const QName& reference() const { return _reference; }

    const std::string& name() const override;
    const std::string& defaultValue() const override;
    const std::string& fixedValue() const override;
    bool qualifiedForm() const override;
    const SimpleType* type() const override;
    Usage usage() const override;
    // The reference's namespace; answers before fixup().
    const std::string& nameSpace() const override;

    void accept(Visitor& visitor) const override;
    // Resolves once; a reference to another reference is rejected.
    void fixup() override;

protected:
    ~AttributeRef() override;

private:
    // For the registry's built-in group, whose members are known already.
    AttributeRef(const std::string& id, const QName& reference, const AbstractAttribute* pAttr);

    const AbstractAttribute& target() const;

    QName _reference;
    const AbstractAttribute* _pAttr;

    friend class TypesManager;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
