#ifndef KIVO_XSD_TYPES_CHILDPARTICLES_H
#define KIVO_XSD_TYPES_CHILDPARTICLES_H

#include "kivo/xsd/types/ordercontent.h"
#include "kivo/xsd/types/xsdexception.h"

#include <vector>

namespace Kivo {
namespace XSD {
namespace Types {

// The children of a choice or a sequence, kept in the order added.
using ChildParticles = std::vector<Kivo::AutoPtr<OrderContent>>;

// Appends a child; duplicates stay. A null child throws NullTypeException
// with the group's own text.
inline void appendChild(ChildParticles& children, const Kivo::AutoPtr<OrderContent>& pChild, const char* nullText)
{
    if (!pChild)
        throw NullTypeException(nullText);
    children.push_back(pChild);
}

// Fixes the children up in order; the first failure stops the walk.
inline void fixupChildren(ChildParticles& children)
{
    for (auto& pChild : children)
        pChild->fixup();
}

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
