#ifndef KIVO_XSD_TYPES_ANNOTATION_H
#define KIVO_XSD_TYPES_ANNOTATION_H

#include "kivo/autoptr.h"
#include "kivo/xsd/types/annotationcontent.h"
#include "kivo/xsd/types/visitable.h"

#include <vector>

namespace Kivo {
namespace XSD {
namespace Types {

// One xs:annotation element. Annotations are kept by value; copies share
// their AnnotationContent objects. Visitable::id() is always empty: the
// element's id attribute is the annotation's own id().
class Annotation : public Visitable
{
public:
    using Contents = std::vector<Kivo::AutoPtr<AnnotationContent>>;

    explicit Annotation(const std::string& id);
    Annotation(const Annotation& other);
    Annotation& operator=(const Annotation& other);
    ~Annotation() override;

    void swap(Annotation& other);

    const std::string& id() const { return _id; }
    Contents& annotationContent() { return _contents; }
    const Contents& annotationContent() const { return _contents; }

    void accept(Visitor& visitor) const override;

private:
    Contents _contents;
    std::string _id;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
