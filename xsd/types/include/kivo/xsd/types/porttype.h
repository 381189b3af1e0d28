#ifndef KIVO_XSD_TYPES_PORTTYPE_H
#define KIVO_XSD_TYPES_PORTTYPE_H

#include "kivo/xsd/types/annotatedobject.h"
#include "kivo/xsd/types/bindingproperties.h"
#include "kivo/xsd/types/operation.h"

#include <map>

namespace Kivo {
namespace XSD {
namespace Types {

// A WSDL port type: its operations by name and its binding settings.
class PortType : public AnnotatedObject
{
public:
    using Operations = std::map<std::string, Kivo::AutoPtr<Operation>>;

    PortType();
    explicit PortType(const std::string& name);

    const std::string& name() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    // Replaces an operation of the same name.
    void addOperation(Kivo::AutoPtr<Operation> pOperation);
    // Null when there is none.
    Kivo::AutoPtr<Operation> findOperation(const std::string& name) const;
    const Operations& operations() const { return _operations; }
    BindingProperties& bindingProperties() { return _properties; }
    const BindingProperties& bindingProperties() const { return _properties; }

    void accept(Visitor& visitor) const override;

protected:
    ~PortType() override;

private:
    std::string _name;
    Operations _operations;
    BindingProperties _properties;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
