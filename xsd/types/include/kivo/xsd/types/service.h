#ifndef KIVO_XSD_TYPES_SERVICE_H
#define KIVO_XSD_TYPES_SERVICE_H

#include "kivo/xml/name.h"
#include "kivo/xsd/types/annotatedobject.h"

#include <vector>

namespace Kivo {
namespace XSD {
namespace Types {

// A WSDL service with its ports in document order.
class Service : public AnnotatedObject
{
public:
    struct Port
    {
        std::string name;
        Kivo::XML::Name binding;
    };

    Service();
    explicit Service(const std::string& name);

    const std::string& name() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    void addPort(const std::string& name, const Kivo::XML::Name& binding);
    const std::vector<Port>& ports() const { return _ports; }

    void accept(Visitor& visitor) const override;

protected:
    ~Service() override;

private:
    std::string _name;
    std::vector<Port> _ports;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
