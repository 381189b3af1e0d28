/*
 * Implements a list type whose item type is given inline. setType has to come before fixup, which
 * asserts without one.
 */
#include "kivo/xsd/types/list.h"

#include "kivo/bugcheck.h"
#include "kivo/xsd/types/visitor.h"

namespace Kivo {
namespace XSD {
namespace Types {

List::List(const std::string& id) : AbstractList(id) {}

List::~List() {}

void List::setType(Kivo::AutoPtr<SimpleType> pSimple)
{
    KIVO_ASSERT_NOT_NULL(pSimple);
    _pSimple = pSimple;
    // Cleared first, so a second call replaces the item type.
    _types.clear();
    _types.push_back(_pSimple.get());
}

void List::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

void List::fixup()
{
    KIVO_ASSERT_NOT_NULL(_pSimple);
    _pSimple->fixup();
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
