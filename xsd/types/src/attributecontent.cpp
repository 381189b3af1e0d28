#include "kivo/xsd/types/attributecontent.h"

namespace Kivo {
namespace XSD {
namespace Types {

AttributeContent::AttributeContent(const std::string& id, const std::string& name) : AnnotatedObject(id), _name(name)
{
}

AttributeContent::~AttributeContent() {}

} // namespace Types
} // namespace XSD
} // namespace Kivo
