/*
 * Keeps an annotation's language beside the source held by the base class, and hands itself to a
 * visitor by concrete type.
 */
#include "kivo/xsd/types/documentation.h"

#include "kivo/xsd/types/visitor.h"

namespace Kivo {
namespace XSD {
namespace Types {

Documentation::Documentation(const std::string& source, const std::string& language)
    : AnnotationContent(source), _language(language)
{
}

Documentation::~Documentation() {}

void Documentation::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
