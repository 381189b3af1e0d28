#ifndef KIVO_XML_ATTR_H
#define KIVO_XML_ATTR_H

#include "kivo/xml/abstractnode.h"

namespace Kivo
{
namespace XML
{

class Element;
class Name;

// An attribute: an interned name, a value and whether it was given in the
// document. It belongs to at most one element at a time.
class Attr : public AbstractNode
{
public:
    const XMLString& name() const;
    // The interned name as stored, for writers that walk a tree.
    const Name& attributeName() const { return *_pName; }
    const XMLString& getValue() const { return _value; }
    // Marks the attribute specified; fires "DOMAttrModified" on the owner
    // element unless events are suspended (also when nothing changed).
    void setValue(const XMLString& value);
    bool specified() const { return _specified; }
    Element* ownerElement() const;

    const XMLString& nodeName() const override;
    const XMLString& getNodeValue() const override;
    void setNodeValue(const XMLString& value) override;
    unsigned short nodeType() const override;
    // Always null: an attribute is not a child of its element.
    Node* parentNode() const override;
    Node* previousSibling() const override;
    const XMLString& namespaceURI() const override;
    XMLString prefix() const override;
    const XMLString& localName() const override;
    XMLString collectText() const override;

protected:
    Attr(Document* pOwnerDocument, Element* pOwnerElement, const XMLString& namespaceURI,
         const XMLString& localName, const XMLString& qname, const XMLString& value, bool specified = true);
    // Named by a name of the document's pool.
    Attr(Document* pOwnerDocument, const Name& name, const XMLString& value, bool specified);
    Attr(Document* pOwnerDocument, const Attr& attr);
    ~Attr() override;

    Node* copyToDocument(bool deep, Document* pOwnerDocument) const override;

private:
    const Name* _pName;
    XMLString _value;
    bool _specified;

    friend class Document;
    friend class Element;
    friend class DOMBuilder;
    friend class XMLWriter;
};

} // namespace XML
} // namespace Kivo

#endif
