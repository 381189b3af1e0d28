#ifndef KIVO_XSD_TYPES_ATTRIBUTECONTENT_H
#define KIVO_XSD_TYPES_ATTRIBUTECONTENT_H

#include "kivo/xsd/types/annotatedobject.h"

namespace Kivo {
namespace XSD {
namespace Types {

// An entry of the attribute list of a complex type or an attribute group:
// a declaration, a reference, a group, a group reference or a wildcard.
class AttributeContent : public AnnotatedObject
{
public:
    AttributeContent(const std::string& id, const std::string& name);

    virtual const std::string& name() const { return _name; }
    // True only for the attribute wildcard.
    virtual bool isAny() const = 0;
    virtual void fixup() = 0;

protected:
    ~AttributeContent() override;

private:
    std::string _name;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
