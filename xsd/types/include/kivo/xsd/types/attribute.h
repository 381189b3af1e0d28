#ifndef KIVO_XSD_TYPES_ATTRIBUTE_H
#define KIVO_XSD_TYPES_ATTRIBUTE_H

#include "kivo/xsd/types/abstractattribute.h"
#include "kivo/xsd/types/simpletype.h"

namespace Kivo
{
namespace XSD
{
namespace Types
{

// An attribute declaration whose simple type is written inside it.
class Attribute : public AbstractAttribute
{
public:
    Attribute(const std::string& id, const std::string& name, const std::string& nameSpace,
              const std::string& fixed, const std::string& defaultValue, bool qualified, Usage usage);

    void setType(Kivo::AutoPtr<SimpleType> pType) { _pType = pType; }

    const std::string& defaultValue() const override { return _default; }
    const std::string& fixedValue() const override { return _fixed; }
    bool qualifiedForm() const override { return _qualified; }
    const SimpleType* type() const override { return _pType.get(); }
    Usage usage() const override { return _usage; }
    const std::string& nameSpace() const override { return _nameSpace; }

    void accept(Visitor& visitor) const override;
    // Fixes the inline type up; without one the type is the built-in
    // anySimpleType.
    void fixup() override;

protected:
    ~Attribute() override;

private:
    std::string _nameSpace;
    std::string _fixed;
    std::string _default;
    bool _qualified;
    Usage _usage;
    Kivo::AutoPtr<SimpleType> _pType;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
