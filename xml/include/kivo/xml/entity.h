/*
 * Carries an entity's name and identifiers as strings of its own, with getters but no setters.
 */
#ifndef KIVO_XML_ENTITY_H
#define KIVO_XML_ENTITY_H

#include "kivo/xml/abstractcontainernode.h"

namespace Kivo
{
namespace XML
{

// An entity declared in the document type.
class Entity : public AbstractContainerNode
{
public:
    // These getters return references into the node, so text needed beyond the node's life must be
    // copied.
    const XMLString& publicId() const { return _publicId; }
    const XMLString& systemId() const { return _systemId; }
    const XMLString& notationName() const { return _notationName; }

    const XMLString& nodeName() const override;
    unsigned short nodeType() const override;

protected:
    Entity(Document* pOwnerDocument, const XMLString& name, const XMLString& publicId,
           const XMLString& systemId, const XMLString& notationName);
    // The owner is passed apart from the source entity, so a copy can belong to another document.
    Entity(Document* pOwnerDocument, const Entity& entity);
    ~Entity() override;

    // Copies no children, deep or not.
    Node* copyToDocument(bool deep, Document* pOwnerDocument) const override;

private:
    XMLString _name;
    XMLString _publicId;
    XMLString _systemId;
    XMLString _notationName;

    // Gives Document access to the protected constructors and destructor.
    friend class Document;
};

} // namespace XML
} // namespace Kivo

#endif
