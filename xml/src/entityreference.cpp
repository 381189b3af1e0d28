/*
 * Represents a reference to an entity as a DOM node that stores the name alone, not what the
 * entity stands for.
 */
#include "kivo/xml/entityreference.h"

namespace Kivo
{
namespace XML
{

EntityReference::EntityReference(Document* pOwnerDocument, const XMLString& name)
    : AbstractNode(pOwnerDocument), _name(name)
{
}

EntityReference::EntityReference(Document* pOwnerDocument, const EntityReference& ref)
    : AbstractNode(pOwnerDocument, ref), _name(ref._name)
{
}

EntityReference::~EntityReference() {}

const XMLString& EntityReference::nodeName() const
{
    return _name;
}

unsigned short EntityReference::nodeType() const
{
    return ENTITY_REFERENCE_NODE;
}

// The deep flag is ignored, as the name is all this class adds to be copied.
Node* EntityReference::copyToDocument(bool, Document* pOwnerDocument) const
{
    return new EntityReference(pOwnerDocument, *this);
}

} // namespace XML
} // namespace Kivo
