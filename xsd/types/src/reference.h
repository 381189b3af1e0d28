#ifndef KIVO_XSD_TYPES_REFERENCE_H
#define KIVO_XSD_TYPES_REFERENCE_H

#include "kivo/xsd/types/typesmanager.h"
#include "kivo/xsd/types/xsdexception.h"

#include <string>
#include <vector>

namespace Kivo
{
namespace XSD
{
namespace Types
{

// Looks a qualified name up with one of the registry's lookups. A name that
// no registered schema declares throws E whose message is the given text
// followed directly by the name's local part, and by the document and line
// of the referring object where it knows them.
template <class E, class T>
const T* resolveReference(const Visitable& referrer, const T* (TypesManager::*lookup)(const QName&) const,
                          const QName& name, const std::string& message)
{
    const T* pFound = (TypesManager::instance().*lookup)(name);
    if (!pFound)
        throw E(message + name.name(), referrer.sourceLocation());
    return pFound;
}

// Resolves a named base or item type into an empty list of resolved types,
// once: a filled list means the reference was resolved before.
inline void resolveTypeOnce(const Visitable& referrer, const QName& reference,
                            std::vector<const Type*>& types)
{
    if (types.empty())
        types.push_back(resolveReference<NullTypeException>(referrer, &TypesManager::getType, reference,
                                                            "Failed to resolve type reference "));
}

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
