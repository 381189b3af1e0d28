/*
 * Keeps a tree node's children as a singly linked list and finds nodes below it by a small path
 * language. The list starts at _pFirstChild and runs through the children's own _pNext links; the
 * container holds a reference on each child, which removal hands to a release pool. appendChild
 * goes through insertBefore, and replaceChild uses it for fragments. With events on, listeners run
 * between the steps of a removal and may alter the list, so positions are looked up again
 * afterwards. Path look-ups pass from findNode to findPathStep, which consumes the path through an
 * iterator while moving from node to node.
 */
#include "kivo/xml/abstractcontainernode.h"

#include "kivo/autoptr.h"
#include "kivo/bugcheck.h"
#include "kivo/numberparser.h"
#include "kivo/xml/attr.h"
#include "kivo/xml/document.h"
#include "kivo/xml/domexception.h"
#include "kivo/xml/element.h"
#include "kivo/xml/elementsbytagnamelistns.h"
#include "kivo/xml/namespacesupport.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Kivo
{
namespace XML
{

AbstractContainerNode::AbstractContainerNode(Document* pOwnerDocument)
    : AbstractNode(pOwnerDocument), _pFirstChild(nullptr)
{
}

// The copy starts without children even if the source has some; completeCopy adds them when a deep
// copy is wanted.
AbstractContainerNode::AbstractContainerNode(Document* pOwnerDocument, const AbstractContainerNode& node)
    : AbstractNode(pOwnerDocument, node), _pFirstChild(nullptr)
{
}

AbstractContainerNode::~AbstractContainerNode()
{
    releaseChildren();
}

// With beforeReturning set, a call made during another release runs its own loop instead of
// pushing onto the outer stack, so the children's references are gone when it returns.
void AbstractContainerNode::releaseChildren(bool beforeReturning)
{
    // Releasing a child can destroy it, and a destroyed container releases
    // its own children: done directly, that recursion is as deep as the
    // tree. Instead the outermost release on this thread keeps a stack, and
    // containers destroyed while it runs push their children onto it. The
    // stack is chained through the children's own sibling links, so a
    // release allocates nothing and cannot fail: it runs in destructors,
    // also of a document left half-built when memory ran out.
    thread_local AbstractNode** pPendingTop = nullptr;
    AbstractNode* const pFirst = _pFirstChild;
    _pFirstChild = nullptr;
    if (!pFirst)
        return;
    AbstractNode* pLast = pFirst;
    // Children that someone else still holds outlive this node, so their parent pointers are
    // cleared. The same walk finds the last child, where the pending stack is joined on.
    for (AbstractNode* pChild = pFirst; pChild; pChild = pChild->_pNext)
    {
        pChild->_pParent = nullptr;
        pLast = pChild;
    }
    if (pPendingTop && !beforeReturning)
    {
        // First children first: the list goes on top as it stands.
        pLast->_pNext = *pPendingTop;
        *pPendingTop = pFirst;
        return;
    }

    AbstractNode* pTop = pFirst;
    AbstractNode** const pOuter = pPendingTop;
    pPendingTop = &pTop;
    // Take A and B as children, with C under A. A is popped, leaving B on top; if its release
    // destroys it, the nested call puts C above B, so the order is A, C, B.
    while (pTop)
    {
        AbstractNode* pChild = pTop;
        // The next node must be read and the link cleared before the release, which may destroy
        // the child or push others onto pTop.
        pTop = pChild->_pNext;
        pChild->_pNext = nullptr;
        pChild->release();
    }
    // Restores the enclosing loop's stack, or null for the outermost call, since pTop goes out of
    // scope here.
    pPendingTop = pOuter;
}

bool AbstractContainerNode::wouldMakeCycle(const Node* newChild) const
{
    // Only a node with children can be an ancestor of this one, so a leaf
    // or an empty element (every node a builder appends) costs no walk.
    if (newChild == this)
        return true;
    if (!newChild->hasChildNodes())
        return false;
    // Climbs towards the root. With A above B above this node, inserting A is caught at the second
    // step.
    for (const AbstractNode* pNode = _pParent; pNode; pNode = pNode->_pParent)
    {
        if (pNode == newChild)
            return true;
    }
    return false;
}

Node* AbstractContainerNode::firstChild() const
{
    return _pFirstChild;
}

Node* AbstractContainerNode::lastChild() const
{
    // No tail pointer is kept, so this takes a walk over all children.
    AbstractNode* pChild = _pFirstChild;
    while (pChild && pChild->_pNext)
        pChild = pChild->_pNext;
    return pChild;
}

bool AbstractContainerNode::hasChildNodes() const
{
    return _pFirstChild != nullptr;
}

bool AbstractContainerNode::hasAttributes() const
{
    return false;
}

Node* AbstractContainerNode::appendChild(Node* newChild)
{
    return insertBefore(newChild, nullptr);
}

void AbstractContainerNode::checkInsertion(Node* newChild) const
{
    // The second comparison lets a document that is itself the container accept the nodes it owns.
    if (newChild->ownerDocument() != _pOwnerDocument && newChild->ownerDocument() != this)
        throw DOMException(DOMException::WRONG_DOCUMENT_ERR);
}

Node* AbstractContainerNode::insertBefore(Node* newChild, Node* refChild)
{
    KIVO_ASSERT_NOT_NULL(newChild);
    checkInsertion(newChild);
    // A null refChild means append; any other must already be a child of this node.
    if (refChild && refChild->parentNode() != this)
        throw DOMException(DOMException::NOT_FOUND_ERR);
    // Placing a node before itself changes nothing and raises no events.
    if (newChild == refChild)
        return newChild;
    // The node itself or one of its ancestors would make a cycle (for a
    // fragment: this node lying inside it).
    if (wouldMakeCycle(newChild))
        throw DOMException(DOMException::HIERARCHY_REQUEST_ERR);

    std::vector<AbstractNode*> inserted;
    AbstractNode* pNewChild = static_cast<AbstractNode*>(newChild);
    const bool fragment = newChild->nodeType() == DOCUMENT_FRAGMENT_NODE;
    // Room first: once nodes are moving, running out of memory would leave
    // one half inserted.
    std::size_t count = fragment ? 0 : 1;
    if (fragment)
    {
        for (AbstractNode* pNode = static_cast<AbstractContainerNode*>(newChild)->_pFirstChild; pNode;
             pNode = pNode->_pNext)
            ++count;
    }
    inserted.reserve(count);
    if (fragment)
    {
        // The fragment's references on its children pass to this node.
        AbstractContainerNode* pFragment = static_cast<AbstractContainerNode*>(newChild);
        for (AbstractNode* pNode = pFragment->_pFirstChild; pNode; pNode = pNode->_pNext)
        {
            pNode->_pParent = this;
            inserted.push_back(pNode);
        }
        // The fragment must forget its children, or it would later release references that now
        // belong to this node.
        pFragment->_pFirstChild = nullptr;
    }
    else
    {
        // On success this reference becomes the one the container holds on its child; on failure
        // the catch block gives it back.
        pNewChild->duplicate();
        try
        {
            // The old parent may be this same container, in which case the node just moves within
            // the list.
            if (AbstractContainerNode* pOldParent = pNewChild->_pParent)
                pOldParent->removeChild(pNewChild);
            // Listeners of that removal may have moved the reference node.
            if (refChild && refChild->parentNode() != this)
                throw DOMException(DOMException::NOT_FOUND_ERR);
        }
        catch (...)
        {
            pNewChild->release();
            throw;
        }
        pNewChild->_pParent = this;
        inserted.push_back(pNewChild);
    }

    // An empty fragment links nothing, yet the subtree event below is still sent when events are
    // on.
    if (!inserted.empty())
    {
        AbstractNode* pFirst = inserted.front();
        AbstractNode* pLast = inserted.back();
        if (!_pFirstChild)
            _pFirstChild = pFirst;
        else if (refChild == _pFirstChild)
        {
            pLast->_pNext = _pFirstChild;
            _pFirstChild = pFirst;
        }
        else
        {
            // For a null refChild, previousOf returns the last child, so the same relinking
            // appends. With A, B and X going before B, pPrev is A, X is linked to B and A to X.
            AbstractNode* pPrev = previousOf(static_cast<AbstractNode*>(refChild));
            pLast->_pNext = pPrev->_pNext;
            pPrev->_pNext = pFirst;
        }
    }

    // Events go out only after all nodes are linked, so listeners see the finished list.
    if (eventsEnabled())
    {
        for (AbstractNode* pNode : inserted)
        {
            pNode->dispatchNodeInserted();
            pNode->dispatchNodeInsertedIntoDocument();
        }
        dispatchSubtreeModified();
    }
    return newChild;
}

Node* AbstractContainerNode::removeChild(Node* oldChild)
{
    KIVO_ASSERT_NOT_NULL(oldChild);
    bool events = eventsEnabled();
    AbstractNode* pChild = static_cast<AbstractNode*>(oldChild);
    AbstractNode* pPrev = nullptr;
    // Checked before any event goes out, so a node that is not a child here raises the exception
    // without listeners hearing of a removal.
    if (oldChild != _pFirstChild)
    {
        pPrev = previousOf(pChild);
        if (!pPrev)
            throw DOMException(DOMException::NOT_FOUND_ERR);
    }
    // These events are sent while the child is still linked, so listeners can see where it was.
    if (events)
    {
        pChild->dispatchNodeRemoved();
        pChild->dispatchNodeRemovedFromDocument();
        // A listener may have changed the list; find the child again.
        pPrev = oldChild == _pFirstChild ? nullptr : previousOf(pChild);
        if (oldChild != _pFirstChild && !pPrev)
            throw DOMException(DOMException::NOT_FOUND_ERR);
    }
    if (pPrev)
        pPrev->_pNext = pChild->_pNext;
    else
        _pFirstChild = pChild->_pNext;
    pChild->_pNext = nullptr;
    pChild->_pParent = nullptr;
    releaseRemoved(pChild);
    if (events)
        dispatchSubtreeModified();
    return oldChild;
}

Node* AbstractContainerNode::replaceChild(Node* newChild, Node* oldChild)
{
    KIVO_ASSERT_NOT_NULL(newChild);
    KIVO_ASSERT_NOT_NULL(oldChild);
    checkInsertion(newChild);
    if (oldChild->parentNode() != this)
        throw DOMException(DOMException::NOT_FOUND_ERR);
    // Replacing a node by itself is a no-op without events.
    if (newChild == oldChild)
        return oldChild;
    if (wouldMakeCycle(newChild))
        throw DOMException(DOMException::HIERARCHY_REQUEST_ERR);
    bool events = eventsEnabled();
    if (newChild->nodeType() == DOCUMENT_FRAGMENT_NODE)
    {
        // Inserting first keeps oldChild as the position mark. Replacing B in A, B, C by a
        // fragment of X and Y gives A, X, Y, B, C and then A, X, Y, C.
        insertBefore(newChild, oldChild);
        removeChild(oldChild);
    }
    else
    {
        AbstractNode* pNew = static_cast<AbstractNode*>(newChild);
        AbstractNode* pOld = static_cast<AbstractNode*>(oldChild);
        // Held while it moves, so its old parent's removal cannot free it.
        pNew->duplicate();
        try
        {
            if (pNew->_pParent)
                pNew->_pParent->removeChild(pNew);
            if (events)
            {
                pOld->dispatchNodeRemoved();
                pOld->dispatchNodeRemovedFromDocument();
            }
            // Both the move of pNew and the listeners may have taken pOld out of this container.
            if (pOld->_pParent != this)
                throw DOMException(DOMException::NOT_FOUND_ERR);
        }
        catch (...)
        {
            pNew->release();
            throw;
        }
        // Looked up only now because pNew may itself have stood before pOld. Replacing B by A in
        // A, B, C first leaves B, C, so pPrev is null and the result is A, C.
        AbstractNode* pPrev = pOld == _pFirstChild ? nullptr : previousOf(pOld);
        if (pPrev)
            pPrev->_pNext = pNew;
        else
            _pFirstChild = pNew;
        pNew->_pNext = pOld->_pNext;
        pNew->_pParent = this;
        pOld->_pNext = nullptr;
        pOld->_pParent = nullptr;
        releaseRemoved(pOld);
        if (events)
        {
            pNew->dispatchNodeInserted();
            pNew->dispatchNodeInsertedIntoDocument();
        }
    }
    if (events)
        dispatchSubtreeModified();
    return oldChild;
}

// Passing null yields the last child, or null for an empty list. The first child and a node not in
// the list both yield null, so callers compare with _pFirstChild themselves.
AbstractNode* AbstractContainerNode::previousOf(const AbstractNode* pChild) const
{
    AbstractNode* pPrev = _pFirstChild;
    while (pPrev && pPrev->_pNext != pChild)
        pPrev = pPrev->_pNext;
    return pPrev;
}

void AbstractContainerNode::releaseRemoved(AbstractNode* pChild)
{
    // The container's reference goes to a release pool, so the pointer
    // handed back stays valid. A child without owner document (a document
    // type not yet adopted, or a document) uses this node's document.
    if (pChild->ownerDocument())
        pChild->autoRelease();
    else
        Document::deferRelease(poolDocument(), pChild);
}

// Notifies this node first, then passes the call down to its children.
void AbstractContainerNode::dispatchNodeRemovedFromDocument()
{
    AbstractNode::dispatchNodeRemovedFromDocument();
    for (AbstractNode* pChild = _pFirstChild; pChild; pChild = pChild->_pNext)
        pChild->dispatchNodeRemovedFromDocument();
}

void AbstractContainerNode::dispatchNodeInsertedIntoDocument()
{
    AbstractNode::dispatchNodeInsertedIntoDocument();
    for (AbstractNode* pChild = _pFirstChild; pChild; pChild = pChild->_pNext)
        pChild->dispatchNodeInsertedIntoDocument();
}

Node* AbstractContainerNode::completeCopy(AbstractContainerNode* pCopy, bool deep,
                                          Document* pOwnerDocument) const
{
    // Takes over the caller's reference, so a failure while copying children releases the partial
    // copy.
    AutoPtr<AbstractContainerNode> copy(pCopy);
    if (deep)
    {
        for (AbstractNode* pChild = _pFirstChild; pChild; pChild = pChild->_pNext)
        {
            AutoPtr<Node> childCopy(pChild->copyToDocument(true, pOwnerDocument));
            // appendChild takes a reference of its own, so the one held by childCopy can lapse at
            // the end of each round.
            copy->appendChild(childCopy.get());
        }
    }
    // The extra reference is for the caller; the one in copy is dropped on return.
    return copy.duplicate();
}

namespace
{

using PathIterator = XMLString::const_iterator;

// Reads up to the end or the first of the stop characters.
XMLString readUntil(PathIterator& it, const PathIterator& end, const char* stops)
{
    // The stop character stays unread so that callers can test which one ended the text: "a/b"
    // with "/[" gives "a" and leaves the iterator on the slash.
    XMLString text;
    while (it != end && !std::strchr(stops, *it))
        text += *it++;
    return text;
}

void skip(PathIterator& it, const PathIterator& end, char c)
{
    // A missing character is no error, so a path ending without its closing quote or bracket is
    // still accepted.
    if (it != end && *it == c)
        ++it;
}

// The "//name" form that may begin a path: true with the name (empty for
// any element) and it moved past it.
bool startsDescendantSearch(PathIterator& it, const PathIterator& end, XMLString& name)
{
    if (end - it < 2 || it[0] != '/' || it[1] != '/')
        return false;
    it += 2;
    // In "//item[@id='3']" the name is "item" and the bracket is left for findPathStep; in
    // "//[@id='3']" the name is empty.
    name = readUntil(it, end, "/@[");
    skip(it, end, '/');
    return true;
}

} // namespace

Node* AbstractContainerNode::findNodeByPath(const XMLString& path) const
{
    return findNode(path, nullptr);
}

Node* AbstractContainerNode::findNodeByPathNS(const XMLString& path, const NamespaceSupport& namespaces) const
{
    return findNode(path, &namespaces);
}

Node* AbstractContainerNode::findNode(const XMLString& path, const NamespaceSupport* pNamespaces) const
{
    PathIterator it = path.begin();
    PathIterator end = path.end();
    XMLString name;
    // Without a leading "//" the walk starts at this node, and an empty path returns the node
    // itself.
    if (!startsDescendantSearch(it, end, name))
        return findPathStep(it, end, const_cast<AbstractContainerNode*>(this), pNamespaces);

    AutoPtr<NodeList> candidates;
    if (!pNamespaces)
        candidates = new ElementsByTagNameList(this, name.empty() ? ElementsByTagNameList::WILDCARD : name);
    else
    {
        XMLString namespaceURI(ElementsByTagNameList::WILDCARD);
        XMLString localName(ElementsByTagNameList::WILDCARD);
        // A prefix that cannot be resolved means nothing can match. An empty name skips this step
        // and keeps both wildcards.
        if (!name.empty() && !pNamespaces->processName(name, namespaceURI, localName, false))
            return nullptr;
        candidates = new ElementsByTagNameListNS(this, namespaceURI, localName);
    }
    // Each candidate is tried with the rest of the path.
    unsigned long length = candidates->length();
    for (unsigned long i = 0; i < length; ++i)
    {
        // findPathStep advances its iterator, so each candidate needs a fresh copy. For a plain
        // "//item" nothing is left to read and the first candidate is the result.
        PathIterator rest = it;
        if (Node* pFound = findPathStep(rest, end, candidates->item(i), pNamespaces))
            return pFound;
    }
    return nullptr;
}

Node* AbstractContainerNode::findPathStep(PathIterator& it, const PathIterator& end, Node* pNode,
                                          const NamespaceSupport* pNamespaces)
{
    // Stops at the first step that finds nothing, or once the path is used up. "a/b[2]" goes to
    // the first child a, then its first child b, then two siblings named b further on.
    while (pNode && it != end)
    {
        if (*it == '[')
        {
            ++it;
            if (it != end && *it == '@')
            {
                ++it;
                XMLString attr = readUntil(it, end, "]=");
                if (it == end || *it != '=')
                {
                    // An attribute ends the look-up; nothing after it is read.
                    return findAttribute(attr, pNode, pNamespaces);
                }
                ++it;
                XMLString value;
                // Quotes let a value contain a closing bracket: ['a]b'] style text is read whole,
                // while an unquoted value ends at the first "]".
                if (it != end && *it == '\'')
                {
                    ++it;
                    value = readUntil(it, end, "'");
                    skip(it, end, '\'');
                }
                else
                    value = readUntil(it, end, "]");
                skip(it, end, ']');
                pNode = findElement(attr, value, pNode, pNamespaces);
            }
            else
            {
                XMLString index = readUntil(it, end, "]");
                skip(it, end, ']');
                pNode = findElement(NumberParser::parse(index), pNode, pNamespaces);
            }
        }
        else
        {
            // A run of slashes counts as one here, so "a//b" finds the same as "a/b"; only a
            // leading "//" searches all descendants.
            while (it != end && *it == '/')
                ++it;
            XMLString name = readUntil(it, end, "/[");
            pNode = findElement(name, pNode, pNamespaces);
        }
    }
    return pNode;
}

Node* AbstractContainerNode::findElement(const XMLString& name, Node* pNode,
                                         const NamespaceSupport* pNamespaces)
{
    // Only direct children are considered and the first match wins; later brackets in the path
    // move on from it to its siblings.
    for (Node* pChild = pNode->firstChild(); pChild; pChild = pChild->nextSibling())
    {
        if (pChild->nodeType() == Node::ELEMENT_NODE && namesAreEqual(pChild, name, pNamespaces))
            return pChild;
    }
    return nullptr;
}

Node* AbstractContainerNode::findElement(int index, Node* pNode, const NamespaceSupport* pNamespaces)
{
    // Indexes count from zero with pNode as number 0, so [0] stays on the node and [1] is the next
    // sibling of the same name.
    if (index <= 0)
        return pNode;
    int count = 0;
    for (Node* pSibling = pNode->nextSibling(); pSibling; pSibling = pSibling->nextSibling())
    {
        // The count rises only when the names match, so text or other elements in between do not
        // shift the index.
        if (namesAreEqual(pSibling, pNode, pNamespaces) && ++count == index)
            return pSibling;
    }
    return nullptr;
}

Node* AbstractContainerNode::findElement(const XMLString& attr, const XMLString& value, Node* pNode,
                                         const NamespaceSupport* pNamespaces)
{
    // The node itself is tried first, then only the siblings after it. As a name step stops at the
    // first matching child, the two together cover all children of that name.
    if (hasAttributeValue(attr, value, pNode, pNamespaces))
        return pNode;
    for (Node* pSibling = pNode->nextSibling(); pSibling; pSibling = pSibling->nextSibling())
    {
        if (namesAreEqual(pSibling, pNode, pNamespaces) &&
            hasAttributeValue(attr, value, pSibling, pNamespaces))
            return pSibling;
    }
    return nullptr;
}

Attr* AbstractContainerNode::findAttribute(const XMLString& name, Node* pNode,
                                           const NamespaceSupport* pNamespaces)
{
    // The cast to Element below is valid only after this test.
    if (pNode->nodeType() != Node::ELEMENT_NODE)
        return nullptr;
    const Element* pElement = static_cast<const Element*>(pNode);
    if (!pNamespaces)
        return pElement->getAttributeNode(name);
    XMLString namespaceURI;
    XMLString localName;
    // The last argument is true for attributes and false for elements, because a default namespace
    // does not apply to attribute names without a prefix.
    if (!pNamespaces->processName(name, namespaceURI, localName, true))
        return nullptr;
    return pElement->getAttributeNodeNS(namespaceURI, localName);
}

bool AbstractContainerNode::hasAttributeValue(const XMLString& name, const XMLString& value, Node* pNode,
                                              const NamespaceSupport* pNamespaces)
{
    const Attr* pAttr = findAttribute(name, pNode, pNamespaces);
    // A missing attribute never matches, whatever value is asked for.
    return pAttr && pAttr->getValue() == value;
}

bool AbstractContainerNode::namesAreEqual(const Node* pNode1, const Node* pNode2,
                                          const NamespaceSupport* pNamespaces)
{
    if (!pNamespaces)
        return pNode1->nodeName() == pNode2->nodeName();
    // Prefixes are left out of the comparison, so two nodes using different prefixes for one
    // namespace count as equal.
    return pNode1->localName() == pNode2->localName() && pNode1->namespaceURI() == pNode2->namespaceURI();
}

bool AbstractContainerNode::namesAreEqual(const Node* pNode, const XMLString& name,
                                          const NamespaceSupport* pNamespaces)
{
    if (!pNamespaces)
        return pNode->nodeName() == name;
    // Resolved anew for every node compared: the names are short and the
    // lists of children usually too.
    XMLString namespaceURI;
    XMLString localName;
    // processName has to come first: it fills the two strings compared after it, and an unknown
    // prefix ends the test with false.
    return pNamespaces->processName(name, namespaceURI, localName, false) &&
           pNode->localName() == localName && pNode->namespaceURI() == namespaceURI;
}

} // namespace XML
} // namespace Kivo
