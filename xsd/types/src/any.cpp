/*
 * Holds the occurrence range, namespace and process style of a wildcard particle and hands out an
 * AnyIterator to count its occurrences. fixup() is empty because no reference is kept here.
 */
#include "kivo/xsd/types/any.h"

#include "kivo/xsd/types/anyiterator.h"
#include "kivo/xsd/types/visitor.h"

namespace Kivo {
namespace XSD {
namespace Types {

Any::Any(const std::string& id, unsigned minOccurs, unsigned maxOccurs, const std::string& nameSpace,
         ProcessStyle style)
    : OrderContent(id, minOccurs, maxOccurs), _nameSpace(nameSpace), _style(style)
{
}

Any::~Any() {}

void Any::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

void Any::fixup() {}

OrderIterator Any::iterator() const
{
    return OrderIterator(new AnyIterator(*this));
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
