/*
 * Makes the nodes of a DOM tree and holds what they share: the name pool, the pool of deferred
 * releases and the count that switches events off. The create methods hand back new objects whose
 * first reference belongs to the caller. The doctype sits in a pointer of its own, outside the
 * child list that documentElement searches, so it is referenced and released separately. On
 * destruction the name pool goes last, because nodes still use its names while they are released.
 */
#include "kivo/xml/document.h"

#include "nodearena.h"

#include "kivo/bugcheck.h"
#include "kivo/xml/attr.h"
#include "kivo/xml/cdatasection.h"
#include "kivo/xml/comment.h"
#include "kivo/xml/documentfragment.h"
#include "kivo/xml/documenttype.h"
#include "kivo/xml/domexception.h"
#include "kivo/xml/domimplementation.h"
#include "kivo/xml/element.h"
#include "kivo/xml/elementsbytagnamelistns.h"
#include "kivo/xml/entity.h"
#include "kivo/xml/entityreference.h"
#include "kivo/xml/mutationevent.h"
#include "kivo/xml/namepool.h"
#include "kivo/xml/notation.h"
#include "kivo/xml/processinginstruction.h"
#include "kivo/xml/text.h"

namespace Kivo
{
namespace XML
{

const XMLString Document::NODE_NAME = "#document";

namespace
{

const unsigned long DEFAULT_NAME_POOL_SIZE = 251;

} // namespace

Document::Document(NamePool* pNamePool) : Document(nullptr, pNamePool) {}

Document::Document(DocumentType* pDocumentType, NamePool* pNamePool)
    : AbstractContainerNode(nullptr), _pDocumentType(nullptr), _pNamePool(pNamePool), _eventSuspendLevel(0)
{
    // A given pool gets an extra reference, a new one comes with its own; either way the
    // destructor owes one release.
    if (_pNamePool)
        _pNamePool->duplicate();
    else
        _pNamePool = new NamePool(DEFAULT_NAME_POOL_SIZE);
    // Needs _pDocumentType already null, or setDoctype would release a pointer that was never set.
    setDoctype(pDocumentType);
}

Document::~Document()
{
    // The tree's nodes mostly share one arena: their releases are counted
    // against it at once.
    NodeArena::ReleaseBatch releases;
    if (_pDocumentType)
        _pDocumentType->release();
    // The names stay until the pooled objects and the children are gone.
    NamePool* pNamePool = _pNamePool;
    _autoReleasePool.release();
    // Done in this body because base class destructors run after it, when the name pool may
    // already be gone.
    releaseChildren(true);
    pNamePool->release();
}

NamePool& Document::namePool() const
{
    return *_pNamePool;
}

AutoReleasePool& Document::releasePool()
{
    return _autoReleasePool;
}

// Drops the references that deferRelease has gathered so far. An object held by nothing else dies
// here, so pointers to it must not be used afterwards. DOMBuilder calls this at the end of a
// successful parse.
void Document::releasePooledObjects()
{
    _autoReleasePool.release();
}

// Takes over one reference to pObject. With a document, the object stays usable until that
// document's pool is released; without one there is no pool to wait in, so it may be gone when
// this returns.
void Document::deferRelease(Document* pDocument, DOMObject* pObject)
{
    if (pDocument)
        pDocument->_autoReleasePool.add(pObject);
    else
        pObject->release();
}

// Calls nest: after two suspends the level is 2, one resume leaves 1 with events still off, and
// the second resume brings it to 0 and turns them on.
void Document::suspendEvents()
{
    ++_eventSuspendLevel;
}

void Document::resumeEvents()
{
    // A resume without its suspend would move the level away from zero, and eventsEnabled would
    // then answer false with nobody left to correct it.
    KIVO_ASSERT(_eventSuspendLevel > 0);
    --_eventSuspendLevel;
}

bool Document::eventsSuspended() const
{
    return _eventSuspendLevel > 0;
}

bool Document::eventsEnabled() const
{
    return _eventSuspendLevel == 0;
}

// The document takes its own reference and the caller keeps its own. Null just removes the present
// doctype.
void Document::setDoctype(DocumentType* pDoctype)
{
    if (pDoctype)
    {
        // Referenced before the old one is released: if the same doctype is set again while only
        // the document holds it, its count goes 1, 2, 1 and not to zero.
        pDoctype->duplicate();
        // A doctype from DOMImplementation::createDocumentType has no owner until this point.
        pDoctype->setOwnerDocument(this);
    }
    if (_pDocumentType)
        _pDocumentType->release();
    _pDocumentType = pDoctype;
}

const DOMImplementation& Document::implementation() const
{
    return DOMImplementation::instance();
}

// Comments and processing instructions before the root are passed over. Null if the document has
// no element child yet.
Element* Document::documentElement() const
{
    for (Node* pNode = firstChild(); pNode; pNode = pNode->nextSibling())
    {
        if (pNode->nodeType() == ELEMENT_NODE)
            return static_cast<Element*>(pNode);
    }
    return nullptr;
}

// Leaves namespace and local name empty, so just the tag name identifies the element;
// createElementNS fills in all three.
Element* Document::createElement(const XMLString& tagName) const
{
    return new Element(self(), EMPTY_STRING, EMPTY_STRING, tagName);
}

Element* Document::createElementNS(const XMLString& namespaceURI, const XMLString& qualifiedName) const
{
    // The local name is the part behind the prefix: "a:item" gives "item" and keeps "a:item" as
    // the qualified name.
    return new Element(self(), namespaceURI, Name::localName(qualifiedName), qualifiedName);
}

Attr* Document::createAttribute(const XMLString& name) const
{
    return new Attr(self(), nullptr, EMPTY_STRING, EMPTY_STRING, name, EMPTY_STRING);
}

Attr* Document::createAttributeNS(const XMLString& namespaceURI, const XMLString& qualifiedName) const
{
    return new Attr(self(), nullptr, namespaceURI, Name::localName(qualifiedName), qualifiedName,
                    EMPTY_STRING);
}

Text* Document::createTextNode(const XMLString& data) const
{
    return new Text(self(), data);
}

Comment* Document::createComment(const XMLString& data) const
{
    return new Comment(self(), data);
}

CDATASection* Document::createCDATASection(const XMLString& data) const
{
    return new CDATASection(self(), data);
}

DocumentFragment* Document::createDocumentFragment() const
{
    return new DocumentFragment(self());
}

ProcessingInstruction* Document::createProcessingInstruction(const XMLString& target,
                                                             const XMLString& data) const
{
    return new ProcessingInstruction(self(), target, data);
}

EntityReference* Document::createEntityReference(const XMLString& name) const
{
    return new EntityReference(self(), name);
}

Entity* Document::createEntity(const XMLString& name, const XMLString& publicId, const XMLString& systemId,
                               const XMLString& notationName) const
{
    return new Entity(self(), name, publicId, systemId, notationName);
}

Notation* Document::createNotation(const XMLString& name, const XMLString& publicId,
                                   const XMLString& systemId) const
{
    return new Notation(self(), name, publicId, systemId);
}

// The copy is made by the node's own copyToDocument, so what deep means depends on the node type:
// a doctype ignores it and a document throws NOT_SUPPORTED_ERR. The source stays in its tree, and
// the copy still has to be inserted by the caller.
Node* Document::importNode(Node* importedNode, bool deep)
{
    KIVO_ASSERT_NOT_NULL(importedNode);
    return static_cast<AbstractNode*>(importedNode)->copyToDocument(deep, this);
}

// Each call makes a new list, which the caller has to release.
NodeList* Document::getElementsByTagName(const XMLString& name) const
{
    return new ElementsByTagNameList(this, name);
}

NodeList* Document::getElementsByTagNameNS(const XMLString& namespaceURI, const XMLString& localName) const
{
    return new ElementsByTagNameListNS(this, namespaceURI, localName);
}

// Finds nothing, whatever the id, since no attribute is known here to be an ID. The overload below
// is told which attribute to look at.
Element* Document::getElementById(const XMLString&) const
{
    return nullptr;
}

Element* Document::getElementById(const XMLString& elementId, const XMLString& idAttribute) const
{
    Element* pElement = documentElement();
    return pElement ? pElement->getElementById(elementId, idAttribute) : nullptr;
}

Element* Document::getElementByIdNS(const XMLString& elementId, const XMLString& idAttributeURI,
                                    const XMLString& idAttributeLocalName) const
{
    Element* pElement = documentElement();
    return pElement ? pElement->getElementByIdNS(elementId, idAttributeURI, idAttributeLocalName) : nullptr;
}

// Expects the name of a mutation event, such as "DOMNodeInserted", matched exactly and with case.
// Any other string, the interface name "MutationEvent" included, throws NOT_SUPPORTED_ERR.
Event* Document::createEvent(const XMLString& eventType) const
{
    for (const XMLString* pType :
         {&MutationEvent::DOMSubtreeModified, &MutationEvent::DOMNodeInserted, &MutationEvent::DOMNodeRemoved,
          &MutationEvent::DOMNodeRemovedFromDocument, &MutationEvent::DOMNodeInsertedIntoDocument,
          &MutationEvent::DOMAttrModified, &MutationEvent::DOMCharacterDataModified})
    {
        if (eventType == *pType)
            return new MutationEvent(self(), eventType);
    }
    throw DOMException(DOMException::NOT_SUPPORTED_ERR);
}

const XMLString& Document::nodeName() const
{
    return NODE_NAME;
}

unsigned short Document::nodeType() const
{
    return DOCUMENT_NODE;
}

bool Document::dispatchEvent(Event* evt)
{
    // In the DOM, false means that a listener cancelled the default action. No listener runs here,
    // so the answer is true.
    if (_eventSuspendLevel > 0)
        return true;
    return AbstractContainerNode::dispatchEvent(evt);
}

// Also reached through importNode when it is given a document.
Node* Document::copyToDocument(bool, Document*) const
{
    throw DOMException(DOMException::NOT_SUPPORTED_ERR);
}

} // namespace XML
} // namespace Kivo
