#include "kivo/xsd/types/content.h"

namespace Kivo {
namespace XSD {
namespace Types {

Content::Content() {}

Content::Content(const std::string& id) : AnnotatedObject(id) {}

Content::~Content() {}

} // namespace Types
} // namespace XSD
} // namespace Kivo
