/*
 * Passes the id and occurrence bounds through to OrderContent, which checks them; nothing is added
 * to them here.
 */
#include "kivo/xsd/types/collectioncontent.h"

namespace Kivo {
namespace XSD {
namespace Types {

CollectionContent::CollectionContent() {}

CollectionContent::CollectionContent(const std::string& id, unsigned minOccurs, unsigned maxOccurs)
    : OrderContent(id, minOccurs, maxOccurs)
{
}

CollectionContent::~CollectionContent() {}

} // namespace Types
} // namespace XSD
} // namespace Kivo
