#include "kivo/xsd/types/abstractattributegroup.h"

namespace Kivo {
namespace XSD {
namespace Types {

AbstractAttributeGroup::AbstractAttributeGroup(const std::string& id, const std::string& name)
    : AttributeContent(id, name)
{
}

AbstractAttributeGroup::~AbstractAttributeGroup() {}

} // namespace Types
} // namespace XSD
} // namespace Kivo
