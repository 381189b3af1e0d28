#ifndef KIVO_XSD_TYPES_ATTRIBUTEHOLDER_H
#define KIVO_XSD_TYPES_ATTRIBUTEHOLDER_H

#include "kivo/autoptr.h"

#include <cstddef>

namespace Kivo {
namespace XSD {
namespace Types {

class AttributeContent;

// An interface for objects that hold attribute contents. Nothing in the
// model implements it yet.
class AttributeHolder
{
public:
    AttributeHolder() = default;
    AttributeHolder(const AttributeHolder&) = default;
    AttributeHolder& operator=(const AttributeHolder&) = default;
    virtual ~AttributeHolder() = default;

    virtual void addAttribute(Kivo::AutoPtr<AttributeContent> pAttribute) = 0;
    virtual std::size_t attributeCount() const = 0;
    virtual bool hasAnyAttribute() const = 0;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
