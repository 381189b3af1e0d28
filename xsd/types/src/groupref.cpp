/*
 * Refers to a named group by qualified name. fixup finds the group in the registry, and getChild
 * and name then forward to it; both assert before that. The occurrence bounds are the reference's
 * own, so one group can repeat differently wherever it is used.
 */
#include "kivo/xsd/types/groupref.h"

#include "kivo/bugcheck.h"
#include "kivo/xsd/types/typesmanager.h"
#include "kivo/xsd/types/visitor.h"
#include "kivo/xsd/types/xsdexception.h"
#include "reference.h"

namespace Kivo
{
namespace XSD
{
namespace Types
{

GroupRef::GroupRef(const std::string& id, const QName& ref, unsigned minOccurs, unsigned maxOccurs)
    : AbstractGroup(id, minOccurs, maxOccurs), _ref(ref), _pGroup(nullptr)
{
}

GroupRef::~GroupRef() {}

Kivo::AutoPtr<Order> GroupRef::getChild() const
{
    KIVO_ASSERT(_pGroup);
    return _pGroup->getChild();
}

const std::string& GroupRef::name() const
{
    KIVO_ASSERT(_pGroup);
    return _pGroup->name();
}

void GroupRef::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

void GroupRef::fixup()
{
    if (_pGroup)
        return;
    // The name follows the colon directly, as in "invalid group:items".
    _pGroup = resolveReference<InvalidTypeException>(*this, &TypesManager::getGroup, _ref,
                                                     "GroupRef references invalid group:");
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
