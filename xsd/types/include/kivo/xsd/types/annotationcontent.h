#ifndef KIVO_XSD_TYPES_ANNOTATIONCONTENT_H
#define KIVO_XSD_TYPES_ANNOTATIONCONTENT_H

#include "kivo/xsd/types/visitable.h"

namespace Kivo {
namespace XSD {
namespace Types {

// The content of an annotation: its source URI reference as written and the
// character data collected for it.
class AnnotationContent : public Visitable
{
public:
    explicit AnnotationContent(const std::string& source);

    const std::string& source() const { return _source; }
    const std::string& getData() const { return _data; }
    void setData(const std::string& data) { _data = data; }

protected:
    ~AnnotationContent() override;

private:
    std::string _source;
    std::string _data;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
