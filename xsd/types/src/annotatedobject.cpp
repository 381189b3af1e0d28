/*
 * Constructors for the base of objects that carry annotations: the list starts empty or with the
 * one annotation passed in.
 */
#include "kivo/xsd/types/annotatedobject.h"

namespace Kivo {
namespace XSD {
namespace Types {

AnnotatedObject::AnnotatedObject() {}

AnnotatedObject::AnnotatedObject(const std::string& id) : Visitable(id) {}

AnnotatedObject::AnnotatedObject(const std::string& id, const Annotation& annotation)
    : Visitable(id), _annotations(1, annotation)
{
}

AnnotatedObject::~AnnotatedObject() {}

} // namespace Types
} // namespace XSD
} // namespace Kivo
