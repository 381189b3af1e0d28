#ifndef KIVO_XML_DOCUMENTTYPE_H
#define KIVO_XML_DOCUMENTTYPE_H

#include "kivo/xml/abstractcontainernode.h"

namespace Kivo
{
namespace XML
{

class NamedNodeMap;

// The document type declaration of a document: its name and identifiers,
// and the entities and notations it declares as children.
class DocumentType : public AbstractContainerNode
{
public:
    const XMLString& name() const { return _name; }
    const XMLString& publicId() const { return _publicId; }
    const XMLString& systemId() const { return _systemId; }
    // Always empty.
    const XMLString& internalSubset() const;
    // New maps over the entity and notation children.
    NamedNodeMap* entities() const;
    NamedNodeMap* notations() const;

    const XMLString& nodeName() const override;
    unsigned short nodeType() const override;

protected:
    DocumentType(Document* pOwnerDocument, const XMLString& name, const XMLString& publicId,
                 const XMLString& systemId);
    DocumentType(Document* pOwnerDocument, const DocumentType& documentType);
    ~DocumentType() override;
    Node* copyToDocument(bool deep, Document* pOwnerDocument) const override;

private:
    XMLString _name;
    XMLString _publicId;
    XMLString _systemId;

    friend class Document;
    friend class DOMImplementation;
};

} // namespace XML
} // namespace Kivo

#endif
