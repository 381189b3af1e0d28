#include "kivo/xsd/types/all.h"

#include "kivo/bugcheck.h"
#include "kivo/xsd/types/alliterator.h"
#include "kivo/xsd/types/elementref.h"
#include "kivo/xsd/types/visitor.h"
#include "kivo/xsd/types/xsdexception.h"

namespace Kivo
{
namespace XSD
{
namespace Types
{

All::All(const std::string& id, unsigned minOccurs) : Order(id, minOccurs, 1) {}

All::~All() {}

void All::add(Kivo::AutoPtr<OrderContent> pChild)
{
    add(pChild.cast<Element>());
}

void All::add(Kivo::AutoPtr<Element> pChild)
{
    if (!pChild)
        throw NullElementException("Cannot add null element to All");
    // A reference is added while its schema is still being read, before it
    // can be resolved: its own name is the referenced element's.
    const ElementRef* pRef = dynamic_cast<const ElementRef*>(pChild.get());
    const std::string& name = pRef ? pRef->reference().name() : pChild->name();
    KIVO_ASSERT(!name.empty());
    _children.insert(std::make_pair(name, pChild));
}

void All::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

void All::fixup()
{
    for (auto& child : _children)
        child.second->fixup();
}

OrderIterator All::iterator() const
{
    return OrderIterator(new AllIterator(*this));
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
