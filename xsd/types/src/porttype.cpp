/*
 * Files operations by name and finds them again.
 */
#include "kivo/xsd/types/porttype.h"

#include "kivo/xsd/types/visitor.h"

namespace Kivo {
namespace XSD {
namespace Types {

PortType::PortType() {}

PortType::PortType(const std::string& name) : _name(name) {}

PortType::~PortType() {}

void PortType::addOperation(Kivo::AutoPtr<Operation> pOperation)
{
    const std::string& name = pOperation->name();
    // Assignment replaces an earlier operation of the same name, whereas Definitions refuses
    // duplicates.
    _operations[name] = pOperation;
}

Kivo::AutoPtr<Operation> PortType::findOperation(const std::string& name) const
{
    auto it = _operations.find(name);
    // An unknown name gives a null pointer, not an exception, so callers have to test the result.
    return it == _operations.end() ? Kivo::AutoPtr<Operation>() : it->second;
}

void PortType::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
