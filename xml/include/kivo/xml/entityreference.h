#ifndef KIVO_XML_ENTITYREFERENCE_H
#define KIVO_XML_ENTITYREFERENCE_H

#include "kivo/xml/abstractnode.h"

namespace Kivo
{
namespace XML
{

// A reference to an entity that was not expanded; it has no children.
class EntityReference : public AbstractNode
{
public:
    const XMLString& nodeName() const override;
    unsigned short nodeType() const override;

protected:
    EntityReference(Document* pOwnerDocument, const XMLString& name);
    EntityReference(Document* pOwnerDocument, const EntityReference& ref);
    ~EntityReference() override;

    Node* copyToDocument(bool deep, Document* pOwnerDocument) const override;

private:
    XMLString _name;

    friend class Document;
};

} // namespace XML
} // namespace Kivo

#endif
