/*
 * Models a named service with its list of ports, each pairing a port name with the qualified name
 * of a binding.
 */
#include "kivo/xsd/types/service.h"

#include "kivo/xsd/types/visitor.h"

namespace Kivo {
namespace XSD {
namespace Types {

Service::Service() {}

Service::Service(const std::string& name) : _name(name) {}

Service::~Service() {}

// Ports keep the order of the calls, and a repeated name adds another entry.
void Service::addPort(const std::string& name, const Kivo::XML::Name& binding)
{
    _ports.push_back(Port{name, binding});
}

void Service::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
