/*
 * Gives DOM nodes their shared behaviour: links, refusals for nodes that hold nothing, and event
 * delivery. Siblings form a singly linked list through _pNext, while _pParent leads upwards, so
 * going forward or up is one step and going back is a search. The mutation helpers all end in
 * dispatchMutation(), which builds an event and passes it to dispatchEvent(). From there it goes
 * down from the root to the target and, if it bubbles, up again. Listeners may change the tree
 * while this runs, so the nodes on the way are held by an extra reference.
 */
#include "kivo/xml/abstractnode.h"

#include "nodearena.h"

#include "kivo/autoptr.h"

#include "kivo/xml/abstractcontainernode.h"
#include "kivo/xml/attr.h"
#include "kivo/xml/childnodeslist.h"
#include "kivo/xml/document.h"
#include "kivo/xml/domexception.h"
#include "kivo/xml/domimplementation.h"
#include "kivo/xml/eventdispatcher.h"
#include "kivo/xml/eventexception.h"
#include "kivo/xml/mutationevent.h"

#include <vector>

namespace Kivo
{
namespace XML
{

const XMLString AbstractNode::EMPTY_STRING;
const XMLString AbstractNode::NODE_NAME = "#node";

namespace
{

// Keeps nodes alive while an event visits them, so a listener that lets go
// of a node (releasing a pool, say) cannot pull it away under the dispatch.
class KeepAlive
{
public:
    // Adding a node twice is fine: it is then held by two references, and the destructor gives
    // back both.
    void add(const DOMObject* pObject)
    {
        pObject->duplicate();
        _objects.push_back(pObject);
    }
    ~KeepAlive()
    {
        for (const DOMObject* pObject : _objects)
            pObject->release();
    }

private:
    std::vector<const DOMObject*> _objects;
};

} // namespace

// A new node is linked to nothing, and the owner pointer is stored without taking a reference.
AbstractNode::AbstractNode(Document* pOwnerDocument)
    : _pParent(nullptr), _pNext(nullptr), _pOwnerDocument(pOwnerDocument)
{
}

// The source is deliberately unnamed: parent, sibling and listeners are not carried over, so a
// copy starts out detached and silent. Subclasses copy their own data.
AbstractNode::AbstractNode(Document* pOwnerDocument, const AbstractNode&) : AbstractNode(pOwnerDocument) {}

AbstractNode::~AbstractNode()
{
    // An attribute list comes down this way, one attribute releasing the
    // next. Children of containers are unlinked before they get here.
    if (_pNext)
        _pNext->release();
}

const XMLString& AbstractNode::nodeName() const
{
    return NODE_NAME;
}

const XMLString& AbstractNode::getNodeValue() const
{
    return EMPTY_STRING;
}

// The default is for nodes without a value; types that have one, such as attributes and character
// data, override this together with getNodeValue().
void AbstractNode::setNodeValue(const XMLString&)
{
    throw DOMException(DOMException::NO_DATA_ALLOWED_ERR);
}

Node* AbstractNode::parentNode() const
{
    return _pParent;
}

// Each call creates a new list that holds a reference on this node, so the node stays alive until
// the caller has released the list.
NodeList* AbstractNode::childNodes() const
{
    return new ChildNodesList(this);
}

Node* AbstractNode::firstChild() const
{
    return nullptr;
}

Node* AbstractNode::lastChild() const
{
    return nullptr;
}

// There is no back link, so this walks from the parent's first child until it finds the node whose
// _pNext is this one. With children A, B, C, a call on C passes A and stops at B. A call on A runs
// off the end and returns null, which is right for a first child.
Node* AbstractNode::previousSibling() const
{
    if (!_pParent)
        return nullptr;
    AbstractNode* pSibling = _pParent->_pFirstChild;
    while (pSibling && pSibling->_pNext != this)
        pSibling = pSibling->_pNext;
    return pSibling;
}

Node* AbstractNode::nextSibling() const
{
    return _pNext;
}

NamedNodeMap* AbstractNode::attributes() const
{
    return nullptr;
}

Document* AbstractNode::ownerDocument() const
{
    return _pOwnerDocument;
}

// Nodes are leaves unless a subclass says otherwise, so the calls that would add a child refuse
// with an exception rather than ignore it.
Node* AbstractNode::insertBefore(Node*, Node*)
{
    throw DOMException(DOMException::HIERARCHY_REQUEST_ERR);
}

Node* AbstractNode::replaceChild(Node*, Node*)
{
    throw DOMException(DOMException::HIERARCHY_REQUEST_ERR);
}

Node* AbstractNode::removeChild(Node*)
{
    throw DOMException(DOMException::NO_MODIFICATION_ALLOWED_ERR);
}

Node* AbstractNode::appendChild(Node*)
{
    throw DOMException(DOMException::HIERARCHY_REQUEST_ERR);
}

bool AbstractNode::hasChildNodes() const
{
    return false;
}

// The virtual copyToDocument() picks the concrete type; the clone keeps the same owner document
// but has no parent.
Node* AbstractNode::cloneNode(bool deep) const
{
    return copyToDocument(deep, _pOwnerDocument);
}

void AbstractNode::normalize() {}

bool AbstractNode::isSupported(const XMLString& feature, const XMLString& version) const
{
    return DOMImplementation::instance().hasFeature(feature, version);
}

const XMLString& AbstractNode::namespaceURI() const
{
    return EMPTY_STRING;
}

XMLString AbstractNode::prefix() const
{
    return XMLString();
}

const XMLString& AbstractNode::localName() const
{
    return EMPTY_STRING;
}

bool AbstractNode::hasAttributes() const
{
    return false;
}

XMLString AbstractNode::collectText() const
{
    return XMLString();
}

Node* AbstractNode::findNodeByPath(const XMLString&) const
{
    return nullptr;
}

Node* AbstractNode::findNodeByPathNS(const XMLString&, const NamespaceSupport&) const
{
    return nullptr;
}

// An earlier registration with the same type, listener and phase is taken out first, so adding it
// twice does not make the listener run twice. The dispatcher is created on first use, which spares
// nodes without listeners the cost.
void AbstractNode::addEventListener(const XMLString& type, EventListener* listener, bool useCapture)
{
    if (_pEventDispatcher)
        _pEventDispatcher->removeEventListener(type, listener, useCapture);
    else
        _pEventDispatcher = std::make_unique<EventDispatcher>();
    _pEventDispatcher->addEventListener(type, listener, useCapture);
}

void AbstractNode::removeEventListener(const XMLString& type, EventListener* listener, bool useCapture)
{
    if (_pEventDispatcher)
        _pEventDispatcher->removeEventListener(type, listener, useCapture);
}

bool AbstractNode::dispatchEvent(Event* evt)
{
    // True means "not canceled", so callers carry on as usual. This test comes before the type
    // check, so while events are suspended an empty type is not reported.
    if (eventsSuspended())
        return true;
    if (evt->type().empty())
        throw EventException(EventException::UNSPECIFIED_EVENT_TYPE_ERR);

    KeepAlive keepAlive;
    keepAlive.add(this);
    evt->setTarget(this);
    evt->setCurrentPhase(Event::CAPTURING_PHASE);

    // The path is gathered before the first listener runs, so moving nodes during capture does not
    // change who gets to see the event. For a target in B in A the vector holds B, A, and the
    // reverse walk visits A, then B.
    std::vector<AbstractNode*> ancestors;
    for (AbstractNode* pNode = _pParent; pNode; pNode = pNode->_pParent)
    {
        keepAlive.add(pNode);
        ancestors.push_back(pNode);
    }
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        (*it)->captureEvent(evt);

    if (_pEventDispatcher && !evt->isStopped())
    {
        evt->setCurrentPhase(Event::AT_TARGET);
        // Capturing left the current target at the last ancestor that had listeners, so it is set
        // anew here.
        evt->setCurrentTarget(this);
        _pEventDispatcher->dispatchEvent(evt);
    }

    if (!evt->isStopped() && evt->bubbles() && _pParent)
    {
        evt->setCurrentPhase(Event::BUBBLING_PHASE);
        // Unlike capturing, bubbling follows the parent links as they are now, so a listener that
        // moves a node changes the rest of the way. Each node is held before its listeners run,
        // because its _pParent is still read afterwards.
        for (AbstractNode* pNode = _pParent; pNode && !evt->isStopped(); pNode = pNode->_pParent)
        {
            keepAlive.add(pNode);
            pNode->bubbleEvent(evt);
        }
    }
    return !evt->isCanceled();
}

// The capture loop in dispatchEvent() does not test for a stopped event, so the test here is what
// keeps the remaining ancestors quiet.
void AbstractNode::captureEvent(Event* evt)
{
    if (_pEventDispatcher && !evt->isStopped())
    {
        evt->setCurrentTarget(this);
        _pEventDispatcher->captureEvent(evt);
    }
}

void AbstractNode::bubbleEvent(Event* evt)
{
    evt->setCurrentTarget(this);
    if (_pEventDispatcher)
        _pEventDispatcher->bubbleEvent(evt);
}

// Storage for derived nodes comes from the arena too, so it must go back through the matching
// operator delete, which gets no size.
void* AbstractNode::operator new(std::size_t size)
{
    return NodeArena::allocate(size);
}

void AbstractNode::operator delete(void* p) noexcept
{
    NodeArena::deallocate(p);
}

void AbstractNode::autoRelease()
{
    Document::deferRelease(_pOwnerDocument, this);
}

bool AbstractNode::eventsEnabled() const
{
    // A node that belongs to no document has nothing to suspend its events.
    return !_pOwnerDocument || _pOwnerDocument->eventsEnabled();
}

// Asked separately from eventsEnabled(): this one silences dispatchEvent(), the other lets callers
// skip preparing an event.
bool AbstractNode::eventsSuspended() const
{
    return _pOwnerDocument && _pOwnerDocument->eventsSuspended();
}

void AbstractNode::dispatchNodeRemovedFromDocument()
{
    dispatchMutation(MutationEvent::DOMNodeRemovedFromDocument, false, nullptr);
}

void AbstractNode::dispatchNodeInsertedIntoDocument()
{
    dispatchMutation(MutationEvent::DOMNodeInsertedIntoDocument, false, nullptr);
}

void AbstractNode::dispatchSubtreeModified()
{
    dispatchMutation(MutationEvent::DOMSubtreeModified, true, nullptr);
}

void AbstractNode::dispatchNodeInserted()
{
    dispatchMutation(MutationEvent::DOMNodeInserted, true, parentNode());
}

// The parent is read at the moment of the call, so this must run while the node is still linked.
// After unlinking, the related node would be null and the event would have nowhere to bubble.
void AbstractNode::dispatchNodeRemoved()
{
    dispatchMutation(MutationEvent::DOMNodeRemoved, true, parentNode());
}

// Sent from the element, with the attribute as related node, since an attribute is not part of the
// tree that listeners watch.
void AbstractNode::dispatchAttrModified(Attr* pAttr, int change, const XMLString& prevValue,
                                        const XMLString& newValue)
{
    dispatchMutation(MutationEvent::DOMAttrModified, true, pAttr, prevValue, newValue, pAttr->name(), change);
}

void AbstractNode::dispatchCharacterDataModified(const XMLString& prevValue, const XMLString& newValue)
{
    dispatchMutation(MutationEvent::DOMCharacterDataModified, true, nullptr, prevValue, newValue);
}

void AbstractNode::dispatchMutation(const XMLString& type, bool bubbles, Node* pRelatedNode,
                                    const XMLString& prevValue, const XMLString& newValue,
                                    const XMLString& attrName, int change)
{
    // The event lives for this dispatch only.
    AutoPtr<MutationEvent> evt(new MutationEvent(poolDocument(), type, this, bubbles, false, pRelatedNode,
                                                 prevValue, newValue, attrName,
                                                 static_cast<MutationEvent::AttrChangeType>(change)));
    dispatchEvent(evt.get());
}

// A document has no owner, so it stands in for itself. The result is null for any other node
// without an owner.
Document* AbstractNode::poolDocument() const
{
    if (_pOwnerDocument)
        return _pOwnerDocument;
    return nodeType() == DOCUMENT_NODE ? static_cast<Document*>(const_cast<AbstractNode*>(this)) : nullptr;
}

// Changes this node alone; whoever moves a subtree has to visit its children and attributes as
// well.
void AbstractNode::setOwnerDocument(Document* pOwnerDocument)
{
    _pOwnerDocument = pOwnerDocument;
}

} // namespace XML
} // namespace Kivo
