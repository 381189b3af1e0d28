/*
 * A choice group that keeps its children in the order added and refuses null ones. iterator()
 * builds a ChoiceIterator, which asks each child for its own iterator at once, so child order
 * decides which branch is tried first.
 */
#include "kivo/xsd/types/choice.h"

#include "kivo/xsd/types/choiceiterator.h"
#include "kivo/xsd/types/visitor.h"
#include "childparticles.h"

namespace Kivo {
namespace XSD {
namespace Types {

Choice::Choice(const std::string& id, unsigned minOccurs, unsigned maxOccurs) : Order(id, minOccurs, maxOccurs) {}

Choice::~Choice() {}

void Choice::add(Kivo::AutoPtr<OrderContent> pChild)
{
    appendChild(_children, pChild, "Cannot add null content to choice");
}

void Choice::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

void Choice::fixup()
{
    fixupChildren(_children);
}

OrderIterator Choice::iterator() const
{
    return OrderIterator(new ChoiceIterator(*this));
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
