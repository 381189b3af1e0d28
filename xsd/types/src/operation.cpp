/*
 * Holds an operation's name. PortType files the operation under it, so it has to be set before
 * adding.
 */
#include "kivo/xsd/types/operation.h"

#include "kivo/xsd/types/visitor.h"

namespace Kivo {
namespace XSD {
namespace Types {

Operation::Operation() {}

Operation::Operation(const std::string& name) : _name(name) {}

Operation::~Operation() {}

void Operation::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
