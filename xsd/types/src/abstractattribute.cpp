#include "kivo/xsd/types/abstractattribute.h"

namespace Kivo {
namespace XSD {
namespace Types {

AbstractAttribute::AbstractAttribute(const std::string& id, const std::string& name) : AttributeContent(id, name) {}

AbstractAttribute::~AbstractAttribute() {}

} // namespace Types
} // namespace XSD
} // namespace Kivo
