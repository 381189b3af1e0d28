#include "kivo/xsd/types/order.h"

namespace Kivo {
namespace XSD {
namespace Types {

Order::Order(const std::string& id, unsigned minOccurs, unsigned maxOccurs)
    : CollectionContent(id, minOccurs, maxOccurs)
{
}

Order::~Order() {}

} // namespace Types
} // namespace XSD
} // namespace Kivo
