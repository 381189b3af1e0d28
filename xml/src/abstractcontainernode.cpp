#include "kivo/xml/abstractcontainernode.h"

#include "kivo/autoptr.h"
#include "kivo/bugcheck.h"
#include "kivo/xml/document.h"
#include "kivo/xml/domexception.h"

#include <vector>

namespace Kivo
{
namespace XML
{

AbstractContainerNode::AbstractContainerNode(Document* pOwnerDocument)
    : AbstractNode(pOwnerDocument), _pFirstChild(nullptr)
{
}

AbstractContainerNode::AbstractContainerNode(Document* pOwnerDocument, const AbstractContainerNode& node)
    : AbstractNode(pOwnerDocument, node), _pFirstChild(nullptr)
{
}

AbstractContainerNode::~AbstractContainerNode()
{
    releaseChildren();
}

void AbstractContainerNode::releaseChildren()
{
    // One child at a time, so a long sibling list costs no deep recursion.
    AbstractNode* pChild = _pFirstChild;
    _pFirstChild = nullptr;
    while (pChild)
    {
        AbstractNode* pNext = pChild->_pNext;
        pChild->_pNext = nullptr;
        pChild->_pParent = nullptr;
        pChild->release();
        pChild = pNext;
    }
}

Node* AbstractContainerNode::firstChild() const
{
    return _pFirstChild;
}

Node* AbstractContainerNode::lastChild() const
{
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
    if (newChild->ownerDocument() != _pOwnerDocument && newChild->ownerDocument() != this)
        throw DOMException(DOMException::WRONG_DOCUMENT_ERR);
}

Node* AbstractContainerNode::insertBefore(Node* newChild, Node* refChild)
{
    KIVO_ASSERT_NOT_NULL(newChild);
    checkInsertion(newChild);
    if (refChild && refChild->parentNode() != this)
        throw DOMException(DOMException::NOT_FOUND_ERR);
    if (newChild == refChild)
        return newChild;
    // The node itself or one of its ancestors would make a cycle (for a
    // fragment: this node lying inside it).
    for (const AbstractNode* pNode = this; pNode; pNode = pNode->_pParent)
    {
        if (pNode == newChild)
            throw DOMException(DOMException::HIERARCHY_REQUEST_ERR);
    }

    std::vector<AbstractNode*> inserted;
    AbstractNode* pNewChild = static_cast<AbstractNode*>(newChild);
    if (newChild->nodeType() == DOCUMENT_FRAGMENT_NODE)
    {
        // The fragment's references on its children pass to this node.
        AbstractContainerNode* pFragment = static_cast<AbstractContainerNode*>(newChild);
        for (AbstractNode* pNode = pFragment->_pFirstChild; pNode; pNode = pNode->_pNext)
        {
            pNode->_pParent = this;
            inserted.push_back(pNode);
        }
        pFragment->_pFirstChild = nullptr;
    }
    else
    {
        pNewChild->duplicate();
        try
        {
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
            AbstractNode* pPrev = previousOf(static_cast<AbstractNode*>(refChild));
            pLast->_pNext = pPrev->_pNext;
            pPrev->_pNext = pFirst;
        }
    }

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
    if (oldChild != _pFirstChild)
    {
        pPrev = previousOf(pChild);
        if (!pPrev)
            throw DOMException(DOMException::NOT_FOUND_ERR);
    }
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
    if (newChild == oldChild)
        return oldChild;
    for (const AbstractNode* pNode = this; pNode; pNode = pNode->_pParent)
    {
        if (pNode == newChild)
            throw DOMException(DOMException::HIERARCHY_REQUEST_ERR);
    }
    bool events = eventsEnabled();
    if (newChild->nodeType() == DOCUMENT_FRAGMENT_NODE)
    {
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
            if (pOld->_pParent != this)
                throw DOMException(DOMException::NOT_FOUND_ERR);
        }
        catch (...)
        {
            pNew->release();
            throw;
        }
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
    AutoPtr<AbstractContainerNode> copy(pCopy);
    if (deep)
    {
        for (AbstractNode* pChild = _pFirstChild; pChild; pChild = pChild->_pNext)
        {
            AutoPtr<Node> childCopy(pChild->copyToDocument(true, pOwnerDocument));
            copy->appendChild(childCopy.get());
        }
    }
    return copy.duplicate();
}

} // namespace XML
} // namespace Kivo
