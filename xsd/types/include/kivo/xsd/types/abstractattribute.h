#ifndef KIVO_XSD_TYPES_ABSTRACTATTRIBUTE_H
#define KIVO_XSD_TYPES_ABSTRACTATTRIBUTE_H

#include "kivo/xsd/types/attributecontent.h"

namespace Kivo {
namespace XSD {
namespace Types {

class SimpleType;

// An attribute declaration, with an inline or named type, or a reference to
// a global one.
class AbstractAttribute : public AttributeContent
{
public:
    // The use attribute.
    enum Usage
    {
        USAGE_OPTIONAL = 0,
        USAGE_PROHIBITED = 1,
        USAGE_REQUIRED = 2
    };

    AbstractAttribute(const std::string& id, const std::string& name);

    bool isAny() const override { return false; }
    virtual const std::string& defaultValue() const = 0;
    virtual const std::string& fixedValue() const = 0;
    virtual bool qualifiedForm() const = 0;
    virtual const SimpleType* type() const = 0;
    virtual Usage usage() const = 0;
    virtual const std::string& nameSpace() const = 0;

    bool hasDefault() const { return !defaultValue().empty(); }
    bool hasFixed() const { return !fixedValue().empty(); }

protected:
    ~AbstractAttribute() override;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
