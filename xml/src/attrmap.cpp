/*
 * Presents an element's attributes as a NamedNodeMap without storing any. Lookups and changes are
 * passed on to the element, while item() and length() walk its attribute list, so the map always
 * shows the current state. It holds a reference on the element for as long as it exists.
 */
#include "kivo/xml/attrmap.h"

#include "kivo/bugcheck.h"
#include "kivo/xml/attr.h"
#include "kivo/xml/document.h"
#include "kivo/xml/domexception.h"
#include "kivo/xml/element.h"

namespace Kivo
{
namespace XML
{

namespace
{

// The node type is checked before the cast, since setNamedItem() accepts any Node and a
// static_cast would not notice a wrong one.
Attr* asAttribute(Node* arg)
{
    KIVO_ASSERT_NOT_NULL(arg);
    if (arg->nodeType() != Node::ATTRIBUTE_NODE)
        throw DOMException(DOMException::HIERARCHY_REQUEST_ERR);
    return static_cast<Attr*>(arg);
}

} // namespace

AttrMap::AttrMap(Element* pElement) : _pElement(pElement)
{
    KIVO_ASSERT_NOT_NULL(pElement);
    _pElement->duplicate();
}

AttrMap::~AttrMap()
{
    _pElement->release();
}

Node* AttrMap::getNamedItem(const XMLString& name) const
{
    return _pElement->getAttributeNode(name);
}

Node* AttrMap::setNamedItem(Node* arg)
{
    return _pElement->setAttributeNode(asAttribute(arg));
}

// Looks the attribute up first, so the element is only asked to remove one it has. An unknown name
// gives null, not an exception.
Node* AttrMap::removeNamedItem(const XMLString& name)
{
    Attr* pAttr = _pElement->getAttributeNode(name);
    return pAttr ? _pElement->removeAttributeNode(pAttr) : nullptr;
}

// Takes one step per index: item(2) follows two links and returns the third attribute. An index
// past the end returns null.
Node* AttrMap::item(unsigned long index) const
{
    Node* pAttr = _pElement->_pFirstAttr;
    for (; pAttr && index > 0; --index)
        pAttr = pAttr->nextSibling();
    return pAttr;
}

unsigned long AttrMap::length() const
{
    unsigned long count = 0;
    for (Node* pAttr = _pElement->_pFirstAttr; pAttr; pAttr = pAttr->nextSibling())
        ++count;
    return count;
}

Node* AttrMap::getNamedItemNS(const XMLString& namespaceURI, const XMLString& localName) const
{
    return _pElement->getAttributeNodeNS(namespaceURI, localName);
}

Node* AttrMap::setNamedItemNS(Node* arg)
{
    return _pElement->setAttributeNodeNS(asAttribute(arg));
}

Node* AttrMap::removeNamedItemNS(const XMLString& namespaceURI, const XMLString& localName)
{
    Attr* pAttr = _pElement->getAttributeNodeNS(namespaceURI, localName);
    return pAttr ? _pElement->removeAttributeNode(pAttr) : nullptr;
}

// Handed to the element's document, as the map has none of its own.
void AttrMap::autoRelease()
{
    Document::deferRelease(_pElement->ownerDocument(), this);
}

} // namespace XML
} // namespace Kivo
