/*
 * Keeps a message's parts in the order they are added. Part names aren't compared, so a repeated
 * name gives a second part.
 */
#include "kivo/xsd/types/message.h"

#include "kivo/xsd/types/visitor.h"

namespace Kivo {
namespace XSD {
namespace Types {

Message::Message() {}

Message::Message(const std::string& name) : _name(name) {}

Message::~Message() {}

void Message::addPart(const std::string& name, const Kivo::XML::Name& element)
{
    _parts.push_back(Part{name, element});
}

void Message::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
