/*
 * Holds an attribute wildcard's namespace constraint and processing style, which are passed to the
 * constructor and have no setters.
 */
#ifndef KIVO_XSD_TYPES_ANYATTRIBUTE_H
#define KIVO_XSD_TYPES_ANYATTRIBUTE_H

#include "kivo/xsd/types/attributecontent.h"

namespace Kivo {
namespace XSD {
namespace Types {

// xs:anyAttribute, the attribute wildcard; its name is "*".
class AnyAttribute : public AttributeContent
{
public:
    enum ProcessStyle
    {
        PROCESS_LAX = 0,
        PROCESS_SKIP = 1,
        PROCESS_STRICT = 2
    };

    AnyAttribute(const std::string& id, const std::string& nameSpace, ProcessStyle style);

    const std::string& nameSpace() const { return _nameSpace; }
    ProcessStyle style() const { return _style; }

    // Lets code that walks a mixed list of AttributeContent entries tell the wildcard apart before
    // it treats an entry as a named attribute or group.
    bool isAny() const override { return true; }
    void fixup() override;
    void accept(Visitor& visitor) const override;

protected:
    ~AnyAttribute() override;

private:
    std::string _nameSpace;
    ProcessStyle _style;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
