#ifndef KIVO_XML_NODE_H
#define KIVO_XML_NODE_H

#include "kivo/xml/eventtarget.h"

namespace Kivo
{
namespace XML
{

class Document;
class NamedNodeMap;
class NamespaceSupport;
class NodeList;

// A node of a DOM tree. Pointers returned by the navigation operations are
// borrowed; operations that say "new" hand the caller one reference.
class Node : public EventTarget
{
public:
    enum
    {
        ELEMENT_NODE = 1,
        ATTRIBUTE_NODE,
        TEXT_NODE,
        CDATA_SECTION_NODE,
        ENTITY_REFERENCE_NODE,
        ENTITY_NODE,
        PROCESSING_INSTRUCTION_NODE,
        COMMENT_NODE,
        DOCUMENT_NODE,
        DOCUMENT_TYPE_NODE,
        DOCUMENT_FRAGMENT_NODE,
        NOTATION_NODE
    };

    virtual const XMLString& nodeName() const = 0;
    virtual const XMLString& getNodeValue() const = 0;
    virtual void setNodeValue(const XMLString& value) = 0;
    virtual unsigned short nodeType() const = 0;
    virtual Node* parentNode() const = 0;
    // New list, live.
    virtual NodeList* childNodes() const = 0;
    virtual Node* firstChild() const = 0;
    virtual Node* lastChild() const = 0;
    virtual Node* previousSibling() const = 0;
    virtual Node* nextSibling() const = 0;
    // New map, or null for nodes without attributes.
    virtual NamedNodeMap* attributes() const = 0;
    virtual Document* ownerDocument() const = 0;
    // A node already in a tree is removed from its old place first; a
    // document fragment inserts all its children and is left empty.
    virtual Node* insertBefore(Node* newChild, Node* refChild) = 0;
    virtual Node* replaceChild(Node* newChild, Node* oldChild) = 0;
    // The removed node stays valid until its document's release pool is
    // released.
    virtual Node* removeChild(Node* oldChild) = 0;
    virtual Node* appendChild(Node* newChild) = 0;
    virtual bool hasChildNodes() const = 0;
    // New node, with no listeners.
    virtual Node* cloneNode(bool deep) const = 0;
    virtual void normalize() = 0;
    virtual bool isSupported(const XMLString& feature, const XMLString& version) const = 0;
    virtual const XMLString& namespaceURI() const = 0;
    virtual XMLString prefix() const = 0;
    virtual const XMLString& localName() const = 0;
    virtual bool hasAttributes() const = 0;
    // The text content: for elements the text of all descendants in order,
    // for text and CDATA nodes their data, for attributes their value.
    virtual XMLString collectText() const = 0;
    virtual Node* findNodeByPath(const XMLString& path) const = 0;
    virtual Node* findNodeByPathNS(const XMLString& path, const NamespaceSupport& namespaces) const = 0;

protected:
    ~Node() override;
};

} // namespace XML
} // namespace Kivo

#endif
