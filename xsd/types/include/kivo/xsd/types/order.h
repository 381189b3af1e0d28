#ifndef KIVO_XSD_TYPES_ORDER_H
#define KIVO_XSD_TYPES_ORDER_H

#include "kivo/xsd/types/collectioncontent.h"

namespace Kivo {
namespace XSD {
namespace Types {

// A model group: all, choice or sequence.
class Order : public CollectionContent
{
public:
    Order(const std::string& id, unsigned minOccurs, unsigned maxOccurs);

    virtual void add(Kivo::AutoPtr<OrderContent> pChild) = 0;

protected:
    ~Order() override;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
