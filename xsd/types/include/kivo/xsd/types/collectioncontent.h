#ifndef KIVO_XSD_TYPES_COLLECTIONCONTENT_H
#define KIVO_XSD_TYPES_COLLECTIONCONTENT_H

#include "kivo/xsd/types/ordercontent.h"

namespace Kivo {
namespace XSD {
namespace Types {

// A particle that holds child particles.
class CollectionContent : public OrderContent
{
public:
    CollectionContent();
    CollectionContent(const std::string& id, unsigned minOccurs, unsigned maxOccurs);

protected:
    ~CollectionContent() override;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
