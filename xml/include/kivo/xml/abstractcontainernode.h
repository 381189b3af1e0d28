#ifndef KIVO_XML_ABSTRACTCONTAINERNODE_H
#define KIVO_XML_ABSTRACTCONTAINERNODE_H

#include "kivo/xml/abstractnode.h"

namespace Kivo
{
namespace XML
{

// A node with children, kept as a singly linked list: the container holds
// its first child's reference and each child its next sibling's. The four
// mutation operations check the tree rules before changing anything and
// fire the mutation events while the document's events are enabled.
class AbstractContainerNode : public AbstractNode
{
public:
    Node* firstChild() const override;
    Node* lastChild() const override;
    // Refuses (HIERARCHY_REQUEST_ERR) to insert this node or one of its
    // ancestors, which would make a cycle.
    Node* insertBefore(Node* newChild, Node* refChild) override;
    Node* replaceChild(Node* newChild, Node* oldChild) override;
    Node* removeChild(Node* oldChild) override;
    Node* appendChild(Node* newChild) override;
    bool hasChildNodes() const override;
    bool hasAttributes() const override;

protected:
    explicit AbstractContainerNode(Document* pOwnerDocument);
    // Copies no children.
    AbstractContainerNode(Document* pOwnerDocument, const AbstractContainerNode& node);
    ~AbstractContainerNode() override;

    void dispatchNodeRemovedFromDocument() override;
    void dispatchNodeInsertedIntoDocument() override;

    // Takes over pCopy, a fresh copy of this node, and with deep appends
    // copies of this node's children made for pOwnerDocument; returns it.
    Node* completeCopy(AbstractContainerNode* pCopy, bool deep, Document* pOwnerDocument) const;
    // Unlinks and releases every child.
    void releaseChildren();

private:
    void checkInsertion(Node* newChild) const;
    AbstractNode* previousOf(const AbstractNode* pChild) const;
    void releaseRemoved(AbstractNode* pChild);

    AbstractNode* _pFirstChild;

    friend class AbstractNode;
    friend class Element;
    friend class DOMBuilder;
};

} // namespace XML
} // namespace Kivo

#endif
