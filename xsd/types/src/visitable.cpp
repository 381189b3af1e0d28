/*
 * Carries the id and source position that schema components share.
 */
#include "kivo/xsd/types/visitable.h"

namespace Kivo
{
namespace XSD
{
namespace Types
{

Visitable::Visitable() {}

Visitable::Visitable(const std::string& id) : _id(id) {}

// The reference count isn't copied: a new object starts with its own, and assignment leaves the
// target's count alone.
Visitable::Visitable(const Visitable& other)
    : Kivo::RefCountedObject(), _id(other._id), _pDocument(other._pDocument), _line(other._line)
{
}

Visitable& Visitable::operator=(const Visitable& other)
{
    _id = other._id;
    _pDocument = other._pDocument;
    _line = other._line;
    return *this;
}

std::string Visitable::sourceLocation() const
{
    if (!_pDocument)
        return std::string();
    return "<" + *_pDocument + ">, line " + std::to_string(_line);
}

Visitable::~Visitable() {}

} // namespace Types
} // namespace XSD
} // namespace Kivo
