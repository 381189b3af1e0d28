#include "kivo/xsd/types/abstractlist.h"

namespace Kivo {
namespace XSD {
namespace Types {

AbstractList::AbstractList(const std::string& id) : SimpleTypeInheritance(id) {}

AbstractList::~AbstractList() {}

} // namespace Types
} // namespace XSD
} // namespace Kivo
