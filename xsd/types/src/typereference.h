#ifndef KIVO_XSD_TYPES_TYPEREFERENCE_H
#define KIVO_XSD_TYPES_TYPEREFERENCE_H

#include "kivo/xsd/types/qname.h"

#include <vector>

namespace Kivo {
namespace XSD {
namespace Types {

class Type;

// Resolves a named base or item type into an empty list of resolved types,
// once: a filled list means the reference was resolved before. An unknown
// name throws NullTypeException naming its local name.
void resolveTypeOnce(const QName& reference, std::vector<const Type*>& types);

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
