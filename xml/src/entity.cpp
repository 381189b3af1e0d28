/*
 * Represents an entity declaration as a DOM node that holds its own copies of the name, the public
 * and system ids and the notation name.
 */
#include "kivo/xml/entity.h"

namespace Kivo
{
namespace XML
{

Entity::Entity(Document* pOwnerDocument, const XMLString& name, const XMLString& publicId,
               const XMLString& systemId, const XMLString& notationName)
    : AbstractContainerNode(pOwnerDocument), _name(name), _publicId(publicId), _systemId(systemId),
      _notationName(notationName)
{
}

Entity::Entity(Document* pOwnerDocument, const Entity& entity)
    : AbstractContainerNode(pOwnerDocument, entity), _name(entity._name), _publicId(entity._publicId),
      _systemId(entity._systemId), _notationName(entity._notationName)
{
}

Entity::~Entity() {}

const XMLString& Entity::nodeName() const
{
    return _name;
}

unsigned short Entity::nodeType() const
{
    return ENTITY_NODE;
}

// The deep flag makes no difference: the copy takes over the four strings and belongs to the given
// document.
Node* Entity::copyToDocument(bool, Document* pOwnerDocument) const
{
    return new Entity(pOwnerDocument, *this);
}

} // namespace XML
} // namespace Kivo
