#ifndef KIVO_XSD_TYPES_SEQUENCE_H
#define KIVO_XSD_TYPES_SEQUENCE_H

#include "kivo/xsd/types/order.h"

namespace Kivo {
namespace XSD {
namespace Types {

// xs:sequence: children in the order added.
class Sequence : public Order
{
public:
    using Children = std::vector<Kivo::AutoPtr<OrderContent>>;

    Sequence(const std::string& id, unsigned minOccurs, unsigned maxOccurs);

    void add(Kivo::AutoPtr<OrderContent> pChild) override;
    const Children& getContent() const { return _children; }

    void accept(Visitor& visitor) const override;
    void fixup() override;
    // Asserts maxOccurs <= 1: a repeated sequence cannot be iterated.
    OrderIterator iterator() const override;

protected:
    ~Sequence() override;

private:
    Children _children;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
