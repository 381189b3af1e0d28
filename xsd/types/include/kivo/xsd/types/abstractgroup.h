#ifndef KIVO_XSD_TYPES_ABSTRACTGROUP_H
#define KIVO_XSD_TYPES_ABSTRACTGROUP_H

#include "kivo/xsd/types/collectioncontent.h"
#include "kivo/xsd/types/order.h"

namespace Kivo {
namespace XSD {
namespace Types {

// A named model group or a reference to one.
class AbstractGroup : public CollectionContent
{
public:
    AbstractGroup(const std::string& id, unsigned minOccurs, unsigned maxOccurs);

    // The iterator of the group's model group (its own occurrence range is
    // not used), or of an empty optional sequence. A group that contains
    // itself throws SchemaException instead of expanding without end.
    OrderIterator iterator() const override;
    virtual Kivo::AutoPtr<Order> getChild() const = 0;
    virtual const std::string& name() const = 0;

protected:
    ~AbstractGroup() override;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
