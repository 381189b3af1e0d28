/*
 * An annotation item that keeps its source string in the base class and passes itself to a
 * visitor.
 */
#include "kivo/xsd/types/appinfo.h"

#include "kivo/xsd/types/visitor.h"

namespace Kivo {
namespace XSD {
namespace Types {

AppInfo::AppInfo(const std::string& source) : AnnotationContent(source) {}

AppInfo::~AppInfo() {}

void AppInfo::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
