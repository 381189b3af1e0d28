/*
 * Describes an ordered group of schema particles: add takes children in order, fixup passes the
 * call on to them, and iterator returns a SequenceIterator that checks element names against that
 * order. A null child is refused by appendChild.
 */
#include "kivo/xsd/types/sequence.h"

#include "kivo/xsd/types/sequenceiterator.h"
#include "kivo/xsd/types/visitor.h"
#include "childparticles.h"

namespace Kivo {
namespace XSD {
namespace Types {

Sequence::Sequence(const std::string& id, unsigned minOccurs, unsigned maxOccurs) : Order(id, minOccurs, maxOccurs) {}

Sequence::~Sequence() {}

void Sequence::add(Kivo::AutoPtr<OrderContent> pChild)
{
    appendChild(_children, pChild, "Cannot add null child to Sequence");
}

void Sequence::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

void Sequence::fixup()
{
    fixupChildren(_children);
}

OrderIterator Sequence::iterator() const
{
    return OrderIterator(new SequenceIterator(*this));
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
