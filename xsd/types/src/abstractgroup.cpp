#include "kivo/xsd/types/abstractgroup.h"

#include "kivo/xsd/types/sequence.h"
#include "kivo/xsd/types/xsdexception.h"
#include "recursionguard.h"

namespace Kivo {
namespace XSD {
namespace Types {

AbstractGroup::AbstractGroup(const std::string& id, unsigned minOccurs, unsigned maxOccurs)
    : CollectionContent(id, minOccurs, maxOccurs)
{
}

AbstractGroup::~AbstractGroup() {}

OrderIterator AbstractGroup::iterator() const
{
    Kivo::AutoPtr<Order> pChild = getChild();
    if (!pChild)
    {
        Kivo::AutoPtr<Sequence> pEmpty = new Sequence("", 0, 1);
        return pEmpty->iterator();
    }
    // Iterators are built eagerly, so a group whose model group refers back
    // to the group would expand for ever. The model group object is shared
    // by the definition and every reference to it, so it marks the cycle.
    RecursionGuard guard(pChild.get());
    if (guard.recursive())
        throw SchemaException("Circular group reference", name());
    return pChild->iterator();
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
