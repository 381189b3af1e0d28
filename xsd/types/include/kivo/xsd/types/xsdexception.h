#ifndef KIVO_XSD_TYPES_XSDEXCEPTION_H
#define KIVO_XSD_TYPES_XSDEXCEPTION_H

#include "kivo/exception.h"

namespace Kivo {
namespace XSD {
namespace Types {

// The schema model's exception family. It derives from Kivo::Exception
// directly, so handlers for the logic or runtime families do not catch it.
KIVO_DECLARE_EXCEPTION(XSDException, Kivo::Exception)
KIVO_DECLARE_EXCEPTION(TypeException, XSDException)
KIVO_DECLARE_EXCEPTION(NullTypeException, TypeException)
KIVO_DECLARE_EXCEPTION(InvalidTypeException, TypeException)
KIVO_DECLARE_EXCEPTION(TypeAlreadyDefinedException, TypeException)
KIVO_DECLARE_EXCEPTION(ElementException, XSDException)
KIVO_DECLARE_EXCEPTION(NullElementException, ElementException)
KIVO_DECLARE_EXCEPTION(InvalidElementException, ElementException)
KIVO_DECLARE_EXCEPTION(ElementAlreadyDefinedException, ElementException)
KIVO_DECLARE_EXCEPTION(SchemaException, XSDException)
KIVO_DECLARE_EXCEPTION(IllegalOrderException, SchemaException)

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
