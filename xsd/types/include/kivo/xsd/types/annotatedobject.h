#ifndef KIVO_XSD_TYPES_ANNOTATEDOBJECT_H
#define KIVO_XSD_TYPES_ANNOTATEDOBJECT_H

#include "kivo/xsd/types/annotation.h"
#include "kivo/xsd/types/visitable.h"

#include <vector>

namespace Kivo {
namespace XSD {
namespace Types {

// Base of every schema and WSDL component: it carries the component's
// annotations, each a copy that shares its contents with the original.
class AnnotatedObject : public Visitable
{
public:
    AnnotatedObject();
    explicit AnnotatedObject(const std::string& id);
    AnnotatedObject(const std::string& id, const Annotation& annotation);

    void addAnnotation(const Annotation& annotation) { _annotations.push_back(annotation); }
    const std::vector<Annotation>& getAnnotations() const { return _annotations; }

protected:
    ~AnnotatedObject() override;

private:
    std::vector<Annotation> _annotations;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
