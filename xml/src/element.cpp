/*
 * Keeps an element's name and attributes and searches its children. The name points into a name
 * pool, and the attributes form a singly linked list from _pFirstAttr through _pNext, on which the
 * list holds one reference each. The public setters check a new attribute, remove one of the same
 * name and append at the end; removal sends its event first and unlinks afterwards. Lookups return
 * plain pointers without adding a reference, while tag name lists and attribute maps are new
 * objects handed to the caller.
 */
#include "kivo/xml/element.h"

#include "kivo/autoptr.h"
#include "kivo/bugcheck.h"
#include "kivo/xml/attr.h"
#include "kivo/xml/attrmap.h"
#include "kivo/xml/document.h"
#include "kivo/xml/domexception.h"
#include "kivo/xml/elementsbytagnamelistns.h"
#include "kivo/xml/mutationevent.h"
#include "kivo/xml/namepool.h"
#include "kivo/xml/text.h"

namespace Kivo
{
namespace XML
{

// Only the address of the pooled name is kept, so the pool must outlive the element.
Element::Element(Document* pOwnerDocument, const XMLString& namespaceURI, const XMLString& localName,
                 const XMLString& qname)
    : AbstractContainerNode(pOwnerDocument),
      _pName(&pOwnerDocument->namePool().insert(qname, namespaceURI, localName)), _pFirstAttr(nullptr)
{
}

// Skips the pool lookup for a caller that already has the name, which must outlive the element.
Element::Element(Document* pOwnerDocument, const Name& name)
    : AbstractContainerNode(pOwnerDocument), _pName(&name), _pFirstAttr(nullptr)
{
}

// The name is entered in the target document's pool, since the source may belong to another
// document. Children are not copied here; copyToDocument leaves them to completeCopy.
Element::Element(Document* pOwnerDocument, const Element& elem)
    : AbstractContainerNode(pOwnerDocument, elem), _pName(&pOwnerDocument->namePool().insert(*elem._pName)),
      _pFirstAttr(nullptr)
{
    for (Attr* pAttr = elem._pFirstAttr; pAttr; pAttr = static_cast<Attr*>(pAttr->_pNext))
    {
        // The AutoPtr gives back the reference the copy was created with; the list has taken its
        // own by then, so the attribute lives on.
        AutoPtr<Attr> copy(static_cast<Attr*>(pAttr->copyToDocument(false, pOwnerDocument)));
        setAttributeNode(copy.get());
    }
}

Element::~Element()
{
    // Attributes the application still holds must not point back here.
    Attr* pAttr = _pFirstAttr;
    _pFirstAttr = nullptr;
    while (pAttr)
    {
        // Read before release(), which may delete the attribute.
        Attr* pNext = static_cast<Attr*>(pAttr->_pNext);
        pAttr->_pNext = nullptr;
        pAttr->_pParent = nullptr;
        pAttr->release();
        pAttr = pNext;
    }
}

const XMLString& Element::tagName() const
{
    return _pName->qname();
}

// A missing attribute is no error and yields EMPTY_STRING; hasAttribute tells whether it exists.
const XMLString& Element::getAttribute(const XMLString& name) const
{
    Attr* pAttr = getAttributeNode(name);
    return pAttr ? pAttr->getValue() : EMPTY_STRING;
}

const XMLString& Element::getAttributeNS(const XMLString& namespaceURI, const XMLString& localName) const
{
    Attr* pAttr = getAttributeNodeNS(namespaceURI, localName);
    return pAttr ? pAttr->getValue() : EMPTY_STRING;
}

void Element::setAttribute(const XMLString& name, const XMLString& value)
{
    // An existing attribute is changed in place, so it keeps its position and pointers to it stay
    // valid.
    if (Attr* pAttr = getAttributeNode(name))
    {
        pAttr->setValue(value);
        return;
    }
    AutoPtr<Attr> attr(ownerDocument()->createAttribute(name));
    // The value is set before the attribute is attached, so the addition event already carries it.
    attr->setValue(value);
    setAttributeNode(attr.get());
}

void Element::setAttributeNS(const XMLString& namespaceURI, const XMLString& qualifiedName,
                             const XMLString& value)
{
    if (Attr* pAttr = getAttributeNodeNS(namespaceURI, qualifiedName))
    {
        pAttr->setValue(value);
        return;
    }
    AutoPtr<Attr> attr(ownerDocument()->createAttributeNS(namespaceURI, qualifiedName));
    attr->setValue(value);
    setAttributeNodeNS(attr.get());
}

// A name that is not there is ignored, whereas removeAttributeNode throws for an attribute that is
// not on this element.
void Element::removeAttribute(const XMLString& name)
{
    if (Attr* pAttr = getAttributeNode(name))
        removeAttributeNode(pAttr);
}

void Element::removeAttributeNS(const XMLString& namespaceURI, const XMLString& localName)
{
    if (Attr* pAttr = getAttributeNodeNS(namespaceURI, localName))
        removeAttributeNode(pAttr);
}

bool Element::hasAttribute(const XMLString& name) const
{
    return getAttributeNode(name) != nullptr;
}

bool Element::hasAttributeNS(const XMLString& namespaceURI, const XMLString& localName) const
{
    return getAttributeNodeNS(namespaceURI, localName) != nullptr;
}

// Compares the name as written, prefix included; getAttributeNodeNS compares namespace and local
// name and ignores the prefix.
Attr* Element::getAttributeNode(const XMLString& name) const
{
    for (Attr* pAttr = _pFirstAttr; pAttr; pAttr = static_cast<Attr*>(pAttr->_pNext))
    {
        if (pAttr->name() == name)
            return pAttr;
    }
    return nullptr;
}

Attr* Element::getAttributeNodeNS(const XMLString& namespaceURI, const XMLString& localName) const
{
    for (Attr* pAttr = _pFirstAttr; pAttr; pAttr = static_cast<Attr*>(pAttr->_pNext))
    {
        if (pAttr->namespaceURI() == namespaceURI && pAttr->localName() == localName)
            return pAttr;
    }
    return nullptr;
}

// Runs before the list is touched, so a refused attribute leaves the element unchanged. An
// attribute already on this element counts as in use too.
void Element::checkNewAttribute(Attr* newAttr) const
{
    KIVO_ASSERT_NOT_NULL(newAttr);
    if (newAttr->ownerDocument() != ownerDocument())
        throw DOMException(DOMException::WRONG_DOCUMENT_ERR);
    if (newAttr->ownerElement())
        throw DOMException(DOMException::INUSE_ATTRIBUTE_ERR);
}

Attr* Element::setAttributeNode(Attr* newAttr)
{
    checkNewAttribute(newAttr);
    return addAttributeNode(newAttr, getAttributeNode(newAttr->name()));
}

Attr* Element::setAttributeNodeNS(Attr* newAttr)
{
    checkNewAttribute(newAttr);
    return addAttributeNode(newAttr, getAttributeNodeNS(newAttr->namespaceURI(), newAttr->localName()));
}

// Returns the replaced attribute, or null if the name was new. The pointer is still usable because
// removeAttributeNode only defers the release.
Attr* Element::addAttributeNode(Attr* newAttr, Attr* pReplaced)
{
    if (pReplaced)
        removeAttributeNode(pReplaced);
    // The end is looked for after the removal, since the replaced attribute may have been the last
    // one. Null means the list is empty.
    Attr* pLast = _pFirstAttr;
    while (pLast && pLast->_pNext)
        pLast = static_cast<Attr*>(pLast->_pNext);
    appendAttributeNode(pLast, newAttr);
    if (eventsEnabled())
        dispatchAttrModified(newAttr, MutationEvent::ADDITION, EMPTY_STRING, newAttr->getValue());
    return pReplaced;
}

Attr* Element::removeAttributeNode(Attr* oldAttr)
{
    KIVO_ASSERT_NOT_NULL(oldAttr);
    if (oldAttr->_pParent != this)
        throw DOMException(DOMException::NOT_FOUND_ERR);
    // Sent while the attribute is still linked, so listeners find it in place with its old value.
    if (eventsEnabled())
        dispatchAttrModified(oldAttr, MutationEvent::REMOVAL, oldAttr->getValue(), EMPTY_STRING);
    // A listener may have changed the list; the attribute is looked up now.
    if (oldAttr == _pFirstAttr)
        _pFirstAttr = static_cast<Attr*>(oldAttr->_pNext);
    else
    {
        // With a, b and c in the list, removing b stops at a, which is then linked to c.
        Attr* pPrev = _pFirstAttr;
        while (pPrev && pPrev->_pNext != oldAttr)
            pPrev = static_cast<Attr*>(pPrev->_pNext);
        // Reached when a listener has already taken the attribute out.
        if (!pPrev)
            throw DOMException(DOMException::NOT_FOUND_ERR);
        pPrev->_pNext = oldAttr->_pNext;
    }
    // With both links cleared, an attribute the application keeps can be added to an element
    // again.
    oldAttr->_pNext = nullptr;
    oldAttr->_pParent = nullptr;
    // Gives up the list's reference later, not now, so the caller can still use the returned
    // pointer; to keep it longer, the caller must duplicate() it.
    oldAttr->autoRelease();
    return oldAttr;
}

// Links an attribute without checks or events. prevAttr must be the last attribute, or null to
// insert at the front: its _pNext is overwritten, so anything behind it would be lost. Passing the
// returned attribute as the next prevAttr appends a series without searching for the end each
// time.
Attr* Element::appendAttributeNode(Attr* prevAttr, Attr* attr)
{
    KIVO_ASSERT_NOT_NULL(attr);
    attr->duplicate();
    attr->_pParent = this;
    if (prevAttr)
        prevAttr->_pNext = attr;
    else
    {
        attr->_pNext = _pFirstAttr;
        _pFirstAttr = attr;
    }
    return attr;
}

NodeList* Element::getElementsByTagName(const XMLString& name) const
{
    return new ElementsByTagNameList(this, name);
}

NodeList* Element::getElementsByTagNameNS(const XMLString& namespaceURI, const XMLString& localName) const
{
    return new ElementsByTagNameListNS(this, namespaceURI, localName);
}

// Looks at direct children only and returns the first match, unlike getElementsByTagName, which
// covers the whole subtree.
Element* Element::getChildElement(const XMLString& name) const
{
    for (Node* pNode = firstChild(); pNode; pNode = pNode->nextSibling())
    {
        if (pNode->nodeType() == ELEMENT_NODE && pNode->nodeName() == name)
            return static_cast<Element*>(pNode);
    }
    return nullptr;
}

Element* Element::getChildElementNS(const XMLString& namespaceURI, const XMLString& localName) const
{
    for (Node* pNode = firstChild(); pNode; pNode = pNode->nextSibling())
    {
        if (pNode->nodeType() == ELEMENT_NODE && pNode->namespaceURI() == namespaceURI &&
            pNode->localName() == localName)
            return static_cast<Element*>(pNode);
    }
    return nullptr;
}

// Searches depth first, starting with this element, so the first match in document order wins. The
// recursion goes as deep as the elements are nested.
Element* Element::getElementById(const XMLString& elementId, const XMLString& idAttribute) const
{
    if (getAttribute(idAttribute) == elementId)
        return const_cast<Element*>(this);
    for (Node* pNode = firstChild(); pNode; pNode = pNode->nextSibling())
    {
        if (pNode->nodeType() == ELEMENT_NODE)
        {
            if (Element* pFound = static_cast<Element*>(pNode)->getElementById(elementId, idAttribute))
                return pFound;
        }
    }
    return nullptr;
}

// The same walk as getElementById, with the id attribute found by namespace and local name.
Element* Element::getElementByIdNS(const XMLString& elementId, const XMLString& idAttributeURI,
                                   const XMLString& idAttributeLocalName) const
{
    if (getAttributeNS(idAttributeURI, idAttributeLocalName) == elementId)
        return const_cast<Element*>(this);
    for (Node* pNode = firstChild(); pNode; pNode = pNode->nextSibling())
    {
        if (pNode->nodeType() == ELEMENT_NODE)
        {
            if (Element* pFound = static_cast<Element*>(pNode)->getElementByIdNS(elementId, idAttributeURI,
                                                                                 idAttributeLocalName))
                return pFound;
        }
    }
    return nullptr;
}

const XMLString& Element::nodeName() const
{
    return _pName->qname();
}

unsigned short Element::nodeType() const
{
    return ELEMENT_NODE;
}

// Makes a new map on each call; hasAttributes() answers whether there are any without one.
NamedNodeMap* Element::attributes() const
{
    return new AttrMap(const_cast<Element*>(this));
}

bool Element::hasAttributes() const
{
    return _pFirstAttr != nullptr;
}

// Text "x", a child element holding "y" and text "z" give "xyz", as child elements collect their
// own content the same way.
XMLString Element::collectText() const
{
    XMLString text;
    for (Node* pNode = firstChild(); pNode; pNode = pNode->nextSibling())
        text += pNode->collectText();
    return text;
}

// Merges each run of adjacent text nodes into its first node, throughout the subtree. Other node
// types, CDATA sections included, end a run: "a", "b", a comment, "c" becomes "ab", the comment,
// "c".
void Element::normalize()
{
    for (Node* pNode = firstChild(); pNode; pNode = pNode->nextSibling())
    {
        if (pNode->nodeType() == ELEMENT_NODE)
            pNode->normalize();
        else if (pNode->nodeType() == TEXT_NODE)
        {
            Text* pText = static_cast<Text*>(pNode);
            Node* pNext = pText->nextSibling();
            while (pNext && pNext->nodeType() == TEXT_NODE)
            {
                // The data must be taken over before removeChild, after which pNext may be gone.
                pText->appendData(static_cast<Text*>(pNext)->getData());
                removeChild(pNext);
                pNext = pText->nextSibling();
            }
        }
    }
}

const XMLString& Element::namespaceURI() const
{
    return _pName->namespaceURI();
}

XMLString Element::prefix() const
{
    return _pName->prefix();
}

const XMLString& Element::localName() const
{
    return _pName->localName();
}

// Attributes are copied whatever deep says, as the constructor does it; the flag is passed on for
// the children.
Node* Element::copyToDocument(bool deep, Document* pOwnerDocument) const
{
    return completeCopy(new Element(pOwnerDocument, *this), deep, pOwnerDocument);
}

void Element::dispatchNodeRemovedFromDocument()
{
    AbstractContainerNode::dispatchNodeRemovedFromDocument();
    // Attributes are kept apart from the child list, so they are notified separately.
    for (Attr* pAttr = _pFirstAttr; pAttr; pAttr = static_cast<Attr*>(pAttr->_pNext))
        pAttr->dispatchNodeRemovedFromDocument();
}

void Element::dispatchNodeInsertedIntoDocument()
{
    AbstractContainerNode::dispatchNodeInsertedIntoDocument();
    for (Attr* pAttr = _pFirstAttr; pAttr; pAttr = static_cast<Attr*>(pAttr->_pNext))
        pAttr->dispatchNodeInsertedIntoDocument();
}

} // namespace XML
} // namespace Kivo
