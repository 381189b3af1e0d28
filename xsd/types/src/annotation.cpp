#include "kivo/xsd/types/annotation.h"

#include "kivo/xsd/types/visitor.h"

namespace Kivo {
namespace XSD {
namespace Types {

Annotation::Annotation(const std::string& id) : _id(id) {}

// The Visitable part is set up afresh: only the contents and the id are copied.
Annotation::Annotation(const Annotation& other) : Visitable(), _contents(other._contents), _id(other._id) {}

Annotation& Annotation::operator=(const Annotation& other)
{
    if (&other != this)
    {
        Annotation copy(other);
        swap(copy);
    }
    return *this;
}

Annotation::~Annotation() {}

void Annotation::swap(Annotation& other)
{
    _contents.swap(other._contents);
    _id.swap(other._id);
}

void Annotation::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
