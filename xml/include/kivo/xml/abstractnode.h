#ifndef KIVO_XML_ABSTRACTNODE_H
#define KIVO_XML_ABSTRACTNODE_H

#include "kivo/xml/node.h"

#include <cstddef>
#include <memory>

namespace Kivo
{
namespace XML
{

class AbstractContainerNode;
class Attr;
class EventDispatcher;

// The common implementation of every node: the links into the tree, the
// owner document, the listeners, the mutation events, and the defaults of
// a leaf node (no children, no value, no attributes).
class AbstractNode : public Node
{
public:
    const XMLString& nodeName() const override;
    const XMLString& getNodeValue() const override;
    // Raises DOMException NO_DATA_ALLOWED_ERR unless a class has a value.
    void setNodeValue(const XMLString& value) override;
    Node* parentNode() const override;
    NodeList* childNodes() const override;
    Node* firstChild() const override;
    Node* lastChild() const override;
    Node* previousSibling() const override;
    Node* nextSibling() const override;
    NamedNodeMap* attributes() const override;
    Document* ownerDocument() const override;
    Node* insertBefore(Node* newChild, Node* refChild) override;
    Node* replaceChild(Node* newChild, Node* oldChild) override;
    Node* removeChild(Node* oldChild) override;
    Node* appendChild(Node* newChild) override;
    bool hasChildNodes() const override;
    Node* cloneNode(bool deep) const override;
    void normalize() override;
    bool isSupported(const XMLString& feature, const XMLString& version) const override;
    const XMLString& namespaceURI() const override;
    XMLString prefix() const override;
    const XMLString& localName() const override;
    bool hasAttributes() const override;
    XMLString collectText() const override;
    Node* findNodeByPath(const XMLString& path) const override;
    Node* findNodeByPathNS(const XMLString& path, const NamespaceSupport& namespaces) const override;

    void addEventListener(const XMLString& type, EventListener* listener, bool useCapture) override;
    void removeEventListener(const XMLString& type, EventListener* listener, bool useCapture) override;
    bool dispatchEvent(Event* evt) override;

    void autoRelease() override;

    // Nodes a builder makes share the memory of their document's parse;
    // others come from the heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    // The shared empty string of the DOM.
    static const XMLString EMPTY_STRING;

    // The links as stored, for walks over the tree that need no virtual
    // call per step: parentNode and nextSibling of a node in a tree.
    AbstractContainerNode* parentContainer() const { return _pParent; }
    AbstractNode* nextSiblingNode() const { return _pNext; }

protected:
    explicit AbstractNode(Document* pOwnerDocument);
    // Copies nothing of node: a copy starts detached and without listeners.
    AbstractNode(Document* pOwnerDocument, const AbstractNode& node);
    ~AbstractNode() override;

    // A copy of this node owned by pOwnerDocument (with deep, containers
    // copy their children too); the worker of cloneNode and importNode.
    virtual Node* copyToDocument(bool deep, Document* pOwnerDocument) const = 0;
    virtual bool eventsEnabled() const;
    virtual bool eventsSuspended() const;
    // Fire the document mutation events on this node; containers and
    // elements extend them to their whole subtree.
    virtual void dispatchNodeRemovedFromDocument();
    virtual void dispatchNodeInsertedIntoDocument();

    void dispatchSubtreeModified();
    void dispatchNodeInserted();
    void dispatchNodeRemoved();
    void dispatchAttrModified(Attr* pAttr, int change, const XMLString& prevValue, const XMLString& newValue);
    void dispatchCharacterDataModified(const XMLString& prevValue, const XMLString& newValue);

    // The document whose release pool and events this node uses: its owner
    // document, or the node itself when it is a document.
    Document* poolDocument() const;
    void setOwnerDocument(Document* pOwnerDocument);

    static const XMLString NODE_NAME;

private:
    void dispatchMutation(const XMLString& type, bool bubbles, Node* pRelatedNode,
                          const XMLString& prevValue = EMPTY_STRING, const XMLString& newValue = EMPTY_STRING,
                          const XMLString& attrName = EMPTY_STRING, int change = 1);
    void captureEvent(Event* evt);
    void bubbleEvent(Event* evt);

    AbstractContainerNode* _pParent;
    AbstractNode* _pNext;
    Document* _pOwnerDocument;
    // Made when the first listener is added.
    std::unique_ptr<EventDispatcher> _pEventDispatcher;

    friend class AbstractContainerNode;
    friend class Document;
    friend class DocumentFragment;
    friend class DocumentType;
    friend class Element;
    friend class Attr;
    friend class CharacterData;
    friend class Text;
    friend class DOMBuilder;
};

} // namespace XML
} // namespace Kivo

#endif
