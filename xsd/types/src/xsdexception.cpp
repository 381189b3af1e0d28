/*
 * Defines the exception classes of the schema model as a tree under XSDException, with branches
 * for types, elements and schemas, so callers can catch one kind or the whole family.
 */
#include "kivo/xsd/types/xsdexception.h"

#include <typeinfo>

namespace Kivo {
namespace XSD {
namespace Types {

// The second argument is the base class. A handler for TypeException therefore gets both
// NullTypeException and InvalidTypeException, while IllegalOrderException, thrown for a misplaced
// element, is caught as a SchemaException.
KIVO_IMPLEMENT_EXCEPTION(XSDException, Kivo::Exception, "XSD exception")
KIVO_IMPLEMENT_EXCEPTION(TypeException, XSDException, "Type exception")
KIVO_IMPLEMENT_EXCEPTION(NullTypeException, TypeException, "NULL Type exception")
KIVO_IMPLEMENT_EXCEPTION(InvalidTypeException, TypeException, "Invalid Type")
KIVO_IMPLEMENT_EXCEPTION(TypeAlreadyDefinedException, TypeException, "Type already defined")
KIVO_IMPLEMENT_EXCEPTION(ElementException, XSDException, "Element exception")
KIVO_IMPLEMENT_EXCEPTION(NullElementException, ElementException, "NULL Element exception")
KIVO_IMPLEMENT_EXCEPTION(InvalidElementException, ElementException, "Invalid Element")
KIVO_IMPLEMENT_EXCEPTION(ElementAlreadyDefinedException, ElementException, "Element already defined")
KIVO_IMPLEMENT_EXCEPTION(SchemaException, XSDException, "Schema exception")
KIVO_IMPLEMENT_EXCEPTION(IllegalOrderException, SchemaException, "illegal order exception")

} // namespace Types
} // namespace XSD
} // namespace Kivo
