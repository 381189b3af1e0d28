#ifndef KIVO_XML_DOCUMENT_H
#define KIVO_XML_DOCUMENT_H

#include "kivo/xml/abstractcontainernode.h"
#include "kivo/xml/autoreleasepool.h"
#include "kivo/xml/documentevent.h"

namespace Kivo
{
namespace XML
{

class Attr;
class CDATASection;
class Comment;
class DocumentFragment;
class DocumentType;
class DOMImplementation;
class Element;
class Entity;
class EntityReference;
class NamePool;
class Notation;
class ProcessingInstruction;
class Text;

// The root of a DOM tree and the owner of everything in it: it makes every
// node, interns their names in its name pool, keeps the release pool of
// deferred releases, and switches the mutation events of the whole tree on
// and off. Every factory method hands the caller one reference.
class Document : public AbstractContainerNode, public DocumentEvent
{
public:
    // Without a pool the document makes its own of 251 slots.
    explicit Document(NamePool* pNamePool = nullptr);
    // The document adopts the document type (may be null).
    Document(DocumentType* pDocumentType, NamePool* pNamePool);

    NamePool& namePool() const;
    AutoReleasePool& releasePool();
    // Releases everything in the release pool once.
    void releasePooledObjects();
    // Gives up one reference of the object through the document's release
    // pool; with no document, at once.
    static void deferRelease(Document* pDocument, DOMObject* pObject);

    // Nested: events are back when every suspension has been resumed.
    void suspendEvents();
    void resumeEvents();
    bool eventsSuspended() const override;
    bool eventsEnabled() const override;

    DocumentType* doctype() const { return _pDocumentType; }
    void setDoctype(DocumentType* pDoctype);
    const DOMImplementation& implementation() const;
    // The first child that is an element, or null.
    Element* documentElement() const;

    Element* createElement(const XMLString& tagName) const;
    Element* createElementNS(const XMLString& namespaceURI, const XMLString& qualifiedName) const;
    Attr* createAttribute(const XMLString& name) const;
    Attr* createAttributeNS(const XMLString& namespaceURI, const XMLString& qualifiedName) const;
    Text* createTextNode(const XMLString& data) const;
    Comment* createComment(const XMLString& data) const;
    CDATASection* createCDATASection(const XMLString& data) const;
    DocumentFragment* createDocumentFragment() const;
    ProcessingInstruction* createProcessingInstruction(const XMLString& target, const XMLString& data) const;
    EntityReference* createEntityReference(const XMLString& name) const;
    Entity* createEntity(const XMLString& name, const XMLString& publicId, const XMLString& systemId,
                         const XMLString& notationName) const;
    Notation* createNotation(const XMLString& name, const XMLString& publicId,
                             const XMLString& systemId) const;

    // A copy of the node owned by this document; the node is untouched.
    Node* importNode(Node* importedNode, bool deep);
    NodeList* getElementsByTagName(const XMLString& name) const;
    NodeList* getElementsByTagNameNS(const XMLString& namespaceURI, const XMLString& localName) const;
    // Always null: no attribute is known to be an ID.
    Element* getElementById(const XMLString& elementId) const;
    Element* getElementById(const XMLString& elementId, const XMLString& idAttribute) const;
    Element* getElementByIdNS(const XMLString& elementId, const XMLString& idAttributeURI,
                              const XMLString& idAttributeLocalName) const;

    // One of the mutation event types; anything else raises
    // NOT_SUPPORTED_ERR.
    Event* createEvent(const XMLString& eventType) const override;

    const XMLString& nodeName() const override;
    unsigned short nodeType() const override;
    bool dispatchEvent(Event* evt) override;

protected:
    ~Document() override;
    // Documents cannot be copied: NOT_SUPPORTED_ERR.
    Node* copyToDocument(bool deep, Document* pOwnerDocument) const override;

private:
    Document* self() const { return const_cast<Document*>(this); }

    DocumentType* _pDocumentType;
    NamePool* _pNamePool;
    AutoReleasePool _autoReleasePool;
    int _eventSuspendLevel;

    static const XMLString NODE_NAME;
};

} // namespace XML
} // namespace Kivo

#endif
