/*
 * Constructs the shared base of simple type restrictions and unions, passing the id on to
 * AnnotatedObject.
 */
#include "kivo/xsd/types/simpletypeinheritance.h"

namespace Kivo {
namespace XSD {
namespace Types {

SimpleTypeInheritance::SimpleTypeInheritance() {}

SimpleTypeInheritance::SimpleTypeInheritance(const std::string& id) : AnnotatedObject(id) {}

SimpleTypeInheritance::~SimpleTypeInheritance() {}

} // namespace Types
} // namespace XSD
} // namespace Kivo
