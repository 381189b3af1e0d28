#include "kivo/xsd/types/groupref.h"

#include "kivo/bugcheck.h"
#include "kivo/xsd/types/typesmanager.h"
#include "kivo/xsd/types/visitor.h"
#include "kivo/xsd/types/xsdexception.h"

namespace Kivo {
namespace XSD {
namespace Types {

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
    const Group* pGroup = TypesManager::instance().getGroup(_ref);
    if (!pGroup)
        throw InvalidTypeException("GroupRef references invalid group:" + _ref.name());
    _pGroup = pGroup;
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
