#ifndef KIVO_XSD_TYPES_ANY_H
#define KIVO_XSD_TYPES_ANY_H

#include "kivo/xsd/types/ordercontent.h"

namespace Kivo {
namespace XSD {
namespace Types {

// xs:any, the element wildcard. The namespace constraint is kept as written.
class Any : public OrderContent
{
public:
    enum ProcessStyle
    {
        PROCESS_LAX = 0,
        PROCESS_SKIP = 1,
        PROCESS_STRICT = 2
    };

    Any(const std::string& id, unsigned minOccurs, unsigned maxOccurs, const std::string& nameSpace,
        ProcessStyle style);

    const std::string& nameSpace() const { return _nameSpace; }
    ProcessStyle style() const { return _style; }

    void accept(Visitor& visitor) const override;
    void fixup() override;
    OrderIterator iterator() const override;

protected:
    ~Any() override;

private:
    std::string _nameSpace;
    ProcessStyle _style;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
