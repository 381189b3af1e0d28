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
    // firstChild as stored, without a virtual call.
    AbstractNode* firstChildNode() const { return _pFirstChild; }
    Node* lastChild() const override;
    // Refuses (HIERARCHY_REQUEST_ERR) to insert this node or one of its
    // ancestors, which would make a cycle.
    Node* insertBefore(Node* newChild, Node* refChild) override;
    Node* replaceChild(Node* newChild, Node* oldChild) override;
    Node* removeChild(Node* oldChild) override;
    Node* appendChild(Node* newChild) override;
    bool hasChildNodes() const override;
    bool hasAttributes() const override;
    // A path is read left to right, each step narrowing the current node:
    //   name        the first child element of that name
    //   /           step separator (repeated slashes are skipped)
    //   [n]         the n-th of the current node and its following
    //               same-named siblings (0 is the current node)
    //   [@attr]     the attribute node; the rest of the path is ignored
    //   [@attr=v]   the first of the current node and its following
    //               same-named siblings whose attribute attr is v (or 'v')
    //   //name      at the very start: every element of that name below
    //               this node ("*" or no name: every element), in document
    //               order, each tried with the rest of the path
    // Returns a borrowed pointer, or null when nothing matches. A
    // non-numeric index raises SyntaxException.
    Node* findNodeByPath(const XMLString& path) const override;
    // As above, with names resolved through the prefixes bound in
    // namespaces; an unbound prefix matches nothing.
    Node* findNodeByPathNS(const XMLString& path, const NamespaceSupport& namespaces) const override;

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
    // Unlinks and releases every child, without recursing as deep as the
    // tree. Inside the release of another tree the children may be left to
    // that release's loop; with beforeReturning they are all released
    // before the call returns (a document still needs its name pool then).
    void releaseChildren(bool beforeReturning = false);
    // True when inserting newChild here would make it its own ancestor.
    bool wouldMakeCycle(const Node* newChild) const;

private:
    using PathIterator = XMLString::const_iterator;

    // The path look-up; pNamespaces is null for plain names.
    Node* findNode(const XMLString& path, const NamespaceSupport* pNamespaces) const;
    static Node* findPathStep(PathIterator& it, const PathIterator& end, Node* pNode,
                              const NamespaceSupport* pNamespaces);
    static Node* findElement(const XMLString& name, Node* pNode, const NamespaceSupport* pNamespaces);
    static Node* findElement(int index, Node* pNode, const NamespaceSupport* pNamespaces);
    static Node* findElement(const XMLString& attr, const XMLString& value, Node* pNode,
                             const NamespaceSupport* pNamespaces);
    static Attr* findAttribute(const XMLString& name, Node* pNode, const NamespaceSupport* pNamespaces);
    static bool hasAttributeValue(const XMLString& name, const XMLString& value, Node* pNode,
                                  const NamespaceSupport* pNamespaces);
    static bool namesAreEqual(const Node* pNode1, const Node* pNode2, const NamespaceSupport* pNamespaces);
    static bool namesAreEqual(const Node* pNode, const XMLString& name, const NamespaceSupport* pNamespaces);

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
