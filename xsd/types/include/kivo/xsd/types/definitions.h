#ifndef KIVO_XSD_TYPES_DEFINITIONS_H
#define KIVO_XSD_TYPES_DEFINITIONS_H

#include "kivo/xsd/types/annotatedobject.h"
#include "kivo/xsd/types/binding.h"
#include "kivo/xsd/types/message.h"
#include "kivo/xsd/types/porttype.h"
#include "kivo/xsd/types/service.h"

#include <map>

namespace Kivo {
namespace XSD {
namespace Types {

// A WSDL document: its messages, port types, bindings and services by name.
// Cross-references between them are stored as written, not resolved.
class Definitions : public AnnotatedObject
{
public:
    using Messages = std::map<std::string, Kivo::AutoPtr<Message>>;
    using PortTypes = std::map<std::string, Kivo::AutoPtr<PortType>>;
    using Bindings = std::map<std::string, Kivo::AutoPtr<Binding>>;
    using Services = std::map<std::string, Kivo::AutoPtr<Service>>;

    explicit Definitions(const std::string& targetNamespace);

    // Each asserts a non-empty name and throws ElementAlreadyDefinedException
    // for a name already present, keeping the first.
    void addMessage(Kivo::AutoPtr<Message> pMessage);
    void addPortType(Kivo::AutoPtr<PortType> pPortType);
    void addBinding(Kivo::AutoPtr<Binding> pBinding);
    void addService(Kivo::AutoPtr<Service> pService);

    const std::string& targetNamespace() const { return _targetNamespace; }
    const Messages& messages() const { return _messages; }
    const PortTypes& portTypes() const { return _portTypes; }
    const Bindings& bindings() const { return _bindings; }
    const Services& services() const { return _services; }

    void accept(Visitor& visitor) const override;

protected:
    ~Definitions() override;

private:
    std::string _targetNamespace;
    Messages _messages;
    PortTypes _portTypes;
    Bindings _bindings;
    Services _services;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
