#ifndef KIVO_XSD_TYPES_CONTENT_H
#define KIVO_XSD_TYPES_CONTENT_H

#include "kivo/xsd/types/annotatedobject.h"
#include "kivo/xsd/types/orderiterator.h"

#include <vector>

namespace Kivo {
namespace XSD {
namespace Types {

class Type;

// A particle of a content model.
class Content : public AnnotatedObject
{
public:
    Content();
    explicit Content(const std::string& id);

    virtual const std::vector<const Type*>& types() const = 0;
    virtual void fixup() = 0;
    // A fresh iterator that checks element sequences against this particle.
    virtual OrderIterator iterator() const = 0;

protected:
    ~Content() override;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
