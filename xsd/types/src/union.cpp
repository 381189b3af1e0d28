/*
 * Combines several simple types into one, given as type names, inline types or both. fixup
 * resolves the names through TypesManager and lists them ahead of the inline types, each group in
 * its own order.
 */
#include "kivo/xsd/types/union.h"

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

Union::Union(const std::string& id, const std::vector<QName>& memberTypes)
    : SimpleTypeInheritance(id), _typeReferences(memberTypes)
{
}

Union::~Union() {}

void Union::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

void Union::fixup()
{
    // Starts from an empty list, so that a repeated fixup doesn't enter the members twice.
    _types.clear();
    for (const QName& reference : _typeReferences)
    {
        _types.push_back(resolveReference<InvalidTypeException>(*this, &TypesManager::getType, reference,
                                                                "Union references invalid simple type:"));
    }
    for (auto& pInline : _inlineTypes)
    {
        if (!pInline)
            throw InvalidTypeException("Union uses null type");
        pInline->fixup();
        // Only a plain pointer is listed; _inlineTypes keeps the type alive.
        _types.push_back(pInline.get());
    }
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
