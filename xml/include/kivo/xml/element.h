#ifndef KIVO_XML_ELEMENT_H
#define KIVO_XML_ELEMENT_H

#include "kivo/xml/abstractcontainernode.h"

namespace Kivo
{
namespace XML
{

class Attr;
class Name;

// An element: a container with an interned name and a list of attributes
// in insertion order. Attribute changes fire "DOMAttrModified" on the
// element while the document's events are enabled.
class Element : public AbstractContainerNode
{
public:
    const XMLString& tagName() const;
    // The interned name and the first attribute as stored, for writers that
    // walk a tree without a virtual call per name.
    const Name& elementName() const { return *_pName; }
    const Attr* firstAttribute() const { return _pFirstAttr; }

    const XMLString& getAttribute(const XMLString& name) const;
    const XMLString& getAttributeNS(const XMLString& namespaceURI, const XMLString& localName) const;
    void setAttribute(const XMLString& name, const XMLString& value);
    // The qualified name stands for the local name in the lookup; a new
    // attribute replaces one of the same namespace and local name.
    void setAttributeNS(const XMLString& namespaceURI, const XMLString& qualifiedName,
                        const XMLString& value);
    void removeAttribute(const XMLString& name);
    void removeAttributeNS(const XMLString& namespaceURI, const XMLString& localName);
    bool hasAttribute(const XMLString& name) const;
    bool hasAttributeNS(const XMLString& namespaceURI, const XMLString& localName) const;
    Attr* getAttributeNode(const XMLString& name) const;
    Attr* getAttributeNodeNS(const XMLString& namespaceURI, const XMLString& localName) const;
    // Returns the attribute of the same name it replaced, or null.
    Attr* setAttributeNode(Attr* newAttr);
    Attr* setAttributeNodeNS(Attr* newAttr);
    // The attribute goes to the release pool; returns it.
    Attr* removeAttributeNode(Attr* oldAttr);
    // Links attr behind prevAttr (first when prevAttr is null) without
    // checks or events; for builders that attach a start tag's attributes.
    Attr* appendAttributeNode(Attr* prevAttr, Attr* attr);

    NodeList* getElementsByTagName(const XMLString& name) const;
    NodeList* getElementsByTagNameNS(const XMLString& namespaceURI, const XMLString& localName) const;
    Element* getChildElement(const XMLString& name) const;
    Element* getChildElementNS(const XMLString& namespaceURI, const XMLString& localName) const;
    // This element or the first descendant, in document order, whose
    // attribute idAttribute has the value elementId.
    Element* getElementById(const XMLString& elementId, const XMLString& idAttribute) const;
    Element* getElementByIdNS(const XMLString& elementId, const XMLString& idAttributeURI,
                              const XMLString& idAttributeLocalName) const;

    const XMLString& nodeName() const override;
    unsigned short nodeType() const override;
    NamedNodeMap* attributes() const override;
    bool hasAttributes() const override;
    XMLString collectText() const override;
    // Merges adjacent text children (not CDATA sections), depth first.
    void normalize() override;
    const XMLString& namespaceURI() const override;
    XMLString prefix() const override;
    const XMLString& localName() const override;

protected:
    Element(Document* pOwnerDocument, const XMLString& namespaceURI, const XMLString& localName,
            const XMLString& qname);
    // Named by a name of the document's pool.
    Element(Document* pOwnerDocument, const Name& name);
    // Copies the attributes, not the children.
    Element(Document* pOwnerDocument, const Element& elem);
    ~Element() override;

    Node* copyToDocument(bool deep, Document* pOwnerDocument) const override;
    void dispatchNodeRemovedFromDocument() override;
    void dispatchNodeInsertedIntoDocument() override;

private:
    Attr* addAttributeNode(Attr* newAttr, Attr* pReplaced);
    void checkNewAttribute(Attr* newAttr) const;

    const Name* _pName;
    Attr* _pFirstAttr;

    friend class Document;
    friend class Attr;
    friend class AttrMap;
    friend class DOMBuilder;
    friend class DOMSerializer;
    friend class XMLWriter;
};

} // namespace XML
} // namespace Kivo

#endif
