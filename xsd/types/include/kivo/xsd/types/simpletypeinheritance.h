#ifndef KIVO_XSD_TYPES_SIMPLETYPEINHERITANCE_H
#define KIVO_XSD_TYPES_SIMPLETYPEINHERITANCE_H

#include "kivo/xsd/types/annotatedobject.h"

#include <vector>

namespace Kivo {
namespace XSD {
namespace Types {

class Type;

// How a simple type is derived: by restriction, list or union. types() holds
// the resolved base, item or member types.
class SimpleTypeInheritance : public AnnotatedObject
{
public:
    SimpleTypeInheritance();
    explicit SimpleTypeInheritance(const std::string& id);

    virtual const std::vector<const Type*>& types() const = 0;
    virtual void fixup() = 0;
    virtual bool isRestriction() const = 0;
    virtual bool isList() const = 0;
    virtual bool isUnion() const = 0;

protected:
    ~SimpleTypeInheritance() override;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
