#include "kivo/xsd/types/annotationcontent.h"

namespace Kivo {
namespace XSD {
namespace Types {

AnnotationContent::AnnotationContent(const std::string& source) : _source(source) {}

AnnotationContent::~AnnotationContent() {}

} // namespace Types
} // namespace XSD
} // namespace Kivo
