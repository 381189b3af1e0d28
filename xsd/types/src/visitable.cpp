#include "kivo/xsd/types/visitable.h"

namespace Kivo {
namespace XSD {
namespace Types {

Visitable::Visitable() {}

Visitable::Visitable(const std::string& id) : _id(id) {}

Visitable::Visitable(const Visitable& other) : Kivo::RefCountedObject(), _id(other._id) {}

Visitable& Visitable::operator=(const Visitable& other)
{
    _id = other._id;
    return *this;
}

Visitable::~Visitable() {}

} // namespace Types
} // namespace XSD
} // namespace Kivo
