#ifndef KIVO_XSD_TYPES_BINDING_H
#define KIVO_XSD_TYPES_BINDING_H

#include "kivo/xsd/types/annotatedobject.h"
#include "kivo/xsd/types/bindingproperties.h"
#include "kivo/xsd/types/porttype.h"

namespace Kivo {
namespace XSD {
namespace Types {

// A WSDL binding: the port type it binds and its settings. The settings of
// its operations live in the port type's operations.
class Binding : public AnnotatedObject
{
public:
    Binding();
    explicit Binding(const std::string& name);

    const std::string& name() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    void setPortType(Kivo::AutoPtr<PortType> pPortType) { _pPortType = pPortType; }
    Kivo::AutoPtr<PortType> getPortType() const { return _pPortType; }
    BindingProperties& bindingProperties() { return _properties; }
    const BindingProperties& bindingProperties() const { return _properties; }

    void accept(Visitor& visitor) const override;

protected:
    ~Binding() override;

private:
    std::string _name;
    Kivo::AutoPtr<PortType> _pPortType;
    BindingProperties _properties;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
