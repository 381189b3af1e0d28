/*
 * Gives an element particle the iterator that counts its repeats.
 */
#include "kivo/xsd/types/element.h"

#include "kivo/xsd/types/elementiterator.h"

namespace Kivo {
namespace XSD {
namespace Types {

Element::Element() {}

Element::Element(const std::string& id, unsigned minOccurs, unsigned maxOccurs) : OrderContent(id, minOccurs, maxOccurs)
{
}

Element::~Element() {}

OrderIterator Element::iterator() const
{
    // The iterator refers back to this element, which has to outlive it.
    return OrderIterator(new ElementIterator(*this));
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
