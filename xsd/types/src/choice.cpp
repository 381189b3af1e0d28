#include "kivo/xsd/types/choice.h"

#include "kivo/xsd/types/choiceiterator.h"
#include "kivo/xsd/types/visitor.h"
#include "kivo/xsd/types/xsdexception.h"

namespace Kivo {
namespace XSD {
namespace Types {

Choice::Choice(const std::string& id, unsigned minOccurs, unsigned maxOccurs) : Order(id, minOccurs, maxOccurs) {}

Choice::~Choice() {}

void Choice::add(Kivo::AutoPtr<OrderContent> pChild)
{
    if (!pChild)
        throw NullTypeException("Cannot add null content to choice");
    _children.push_back(pChild);
}

void Choice::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

void Choice::fixup()
{
    for (auto& pChild : _children)
        pChild->fixup();
}

OrderIterator Choice::iterator() const
{
    return OrderIterator(new ChoiceIterator(*this));
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
