#ifndef KIVO_XSD_TYPES_APPINFO_H
#define KIVO_XSD_TYPES_APPINFO_H

#include "kivo/xsd/types/annotationcontent.h"

namespace Kivo {
namespace XSD {
namespace Types {

// An xs:appinfo element of an annotation.
class AppInfo : public AnnotationContent
{
public:
    explicit AppInfo(const std::string& source);

    void accept(Visitor& visitor) const override;

protected:
    ~AppInfo() override;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
