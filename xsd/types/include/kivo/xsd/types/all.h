#ifndef KIVO_XSD_TYPES_ALL_H
#define KIVO_XSD_TYPES_ALL_H

#include "kivo/xsd/types/element.h"
#include "kivo/xsd/types/order.h"

#include <map>

namespace Kivo {
namespace XSD {
namespace Types {

// xs:all: element declarations keyed by name; maxOccurs is always 1.
class All : public Order
{
public:
    using Children = std::map<std::string, Kivo::AutoPtr<Element>>;

    // Asserts minOccurs <= 1.
    All(const std::string& id, unsigned minOccurs);

    // Only elements are accepted; a second element of a name is dropped.
    void add(Kivo::AutoPtr<OrderContent> pChild) override;
    void add(Kivo::AutoPtr<Element> pChild);
    const Children& getContent() const { return _children; }

    void accept(Visitor& visitor) const override;
    void fixup() override;
    OrderIterator iterator() const override;

protected:
    ~All() override;

private:
    Children _children;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
