/*
 * Restricts a simple type that is declared in place rather than named. setType must be called
 * once, with a non-null type, before fixup, which passes the call on to that type.
 */
#include "kivo/xsd/types/simplerestrictioninlinetype.h"

#include "kivo/bugcheck.h"
#include "kivo/xsd/types/visitor.h"

namespace Kivo {
namespace XSD {
namespace Types {

SimpleRestrictionInlineType::SimpleRestrictionInlineType(const std::string& id) : SimpleTypeInheritance(id) {}

SimpleRestrictionInlineType::~SimpleRestrictionInlineType() {}

void SimpleRestrictionInlineType::setType(Kivo::AutoPtr<SimpleType> ptr)
{
    KIVO_ASSERT_NOT_NULL(ptr);
    KIVO_ASSERT(!_pInlineType);
    _pInlineType = ptr;
    _types.clear();
    // _types holds a plain pointer; _pInlineType keeps the type alive for it.
    _types.push_back(_pInlineType.get());
}

void SimpleRestrictionInlineType::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

void SimpleRestrictionInlineType::fixup()
{
    KIVO_ASSERT_NOT_NULL(_pInlineType);
    _pInlineType->fixup();
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
