#ifndef KIVO_XSD_TYPES_DOCUMENTATION_H
#define KIVO_XSD_TYPES_DOCUMENTATION_H

#include "kivo/xsd/types/annotationcontent.h"

namespace Kivo {
namespace XSD {
namespace Types {

// An xs:documentation element of an annotation, with its xml:lang value.
class Documentation : public AnnotationContent
{
public:
    Documentation(const std::string& source, const std::string& language);

    const std::string& language() const { return _language; }

    void accept(Visitor& visitor) const override;

protected:
    ~Documentation() override;

private:
    std::string _language;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
