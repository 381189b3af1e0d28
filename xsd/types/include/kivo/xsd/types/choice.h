/*
 * Holds the branches of a choice in a vector, so a branch is identified by its position and not by
 * a name.
 */
#ifndef KIVO_XSD_TYPES_CHOICE_H
#define KIVO_XSD_TYPES_CHOICE_H

#include "kivo/xsd/types/order.h"

namespace Kivo {
namespace XSD {
namespace Types {

// xs:choice: branches in the order added.
class Choice : public Order
{
public:
    using Children = std::vector<Kivo::AutoPtr<OrderContent>>;

    Choice(const std::string& id, unsigned minOccurs, unsigned maxOccurs);

    void add(Kivo::AutoPtr<OrderContent> pChild) override;
    // Returns the live vector, so adding a branch while looping over it can invalidate the loop's
    // iterators.
    const Children& getContent() const { return _children; }

    void accept(Visitor& visitor) const override;
    void fixup() override;
    OrderIterator iterator() const override;

protected:
    ~Choice() override;

private:
    Children _children;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
