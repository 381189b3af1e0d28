/*
 * Turns a qualified type name into a type pointer through the TypesManager registry. A failed
 * lookup throws before the list is touched, so a later call can try again.
 */
#include "typereference.h"

#include "kivo/xsd/types/typesmanager.h"
#include "kivo/xsd/types/xsdexception.h"

namespace Kivo {
namespace XSD {
namespace Types {

void resolveTypeOnce(const QName& reference, std::vector<const Type*>& types)
{
    if (!types.empty())
        return;
    const Type* pType = TypesManager::instance().getType(reference);
    if (!pType)
        throw NullTypeException("Failed to resolve type reference " + reference.name());
    types.push_back(pType);
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
