#include "kivo/xsd/types/sequence.h"

#include "kivo/xsd/types/sequenceiterator.h"
#include "kivo/xsd/types/visitor.h"
#include "kivo/xsd/types/xsdexception.h"

namespace Kivo {
namespace XSD {
namespace Types {

Sequence::Sequence(const std::string& id, unsigned minOccurs, unsigned maxOccurs) : Order(id, minOccurs, maxOccurs) {}

Sequence::~Sequence() {}

void Sequence::add(Kivo::AutoPtr<OrderContent> pChild)
{
    if (!pChild)
        throw NullTypeException("Cannot add null child to Sequence");
    _children.push_back(pChild);
}

void Sequence::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

void Sequence::fixup()
{
    for (auto& pChild : _children)
        pChild->fixup();
}

OrderIterator Sequence::iterator() const
{
    return OrderIterator(new SequenceIterator(*this));
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
