#ifndef KIVO_XSD_TYPES_ATTRIBUTETYPEREF_H
#define KIVO_XSD_TYPES_ATTRIBUTETYPEREF_H

#include "kivo/xsd/types/abstractattribute.h"
#include "kivo/xsd/types/qname.h"

namespace Kivo {
namespace XSD {
namespace Types {

class TypesManager;

// An attribute declaration whose simple type is named.
class AttributeTypeRef : public AbstractAttribute
{
public:
    AttributeTypeRef(const std::string& id, const std::string& name, const std::string& nameSpace,
                     const QName& typeReference, const std::string& fixed, const std::string& defaultValue,
                     bool qualified, Usage usage);

    const QName& typeReference() const { return _typeReference; }

    const std::string& defaultValue() const override { return _default; }
    const std::string& fixedValue() const override { return _fixed; }
    bool qualifiedForm() const override { return _qualified; }
    // Null before fixup().
    const SimpleType* type() const override { return _pType; }
    Usage usage() const override { return _usage; }
    const std::string& nameSpace() const override { return _nameSpace; }

    void accept(Visitor& visitor) const override;
    // Resolves once; a complex type is rejected.
    void fixup() override;

protected:
    ~AttributeTypeRef() override;

private:
    // For the registry's built-in attributes, whose type is known already.
    AttributeTypeRef(const std::string& id, const std::string& name, const std::string& nameSpace,
                     const QName& typeReference, const SimpleType* pType, const std::string& fixed,
                     const std::string& defaultValue, bool qualified, Usage usage);

    std::string _nameSpace;
    QName _typeReference;
    std::string _fixed;
    std::string _default;
    bool _qualified;
    Usage _usage;
    const SimpleType* _pType;

    friend class TypesManager;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
