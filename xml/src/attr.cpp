/*
 * Implements an attribute as a node that hangs off an element without being its child. The name is
 * a pointer to a Name, in two of the constructors one kept in the owner document's pool, so
 * attributes with equal names can share it. _pParent holds the owning element, which parentNode()
 * hides and ownerElement() shows. Value changes through either setter end in setValue(), which
 * reports them through that element.
 */
#include "kivo/xml/attr.h"

#include "kivo/xml/document.h"
#include "kivo/xml/element.h"
#include "kivo/xml/mutationevent.h"
#include "kivo/xml/namepool.h"

namespace Kivo
{
namespace XML
{

// The document must not be null, as its pool takes in the name. The element argument is not used:
// the attribute has no owner until it is attached.
Attr::Attr(Document* pOwnerDocument, Element*, const XMLString& namespaceURI, const XMLString& localName,
           const XMLString& qname, const XMLString& value, bool specified)
    : AbstractNode(pOwnerDocument),
      _pName(&pOwnerDocument->namePool().insert(qname, namespaceURI, localName)), _value(value),
      _specified(specified)
{
}

// Only the address of the name is kept, so the Name must outlive the attribute.
Attr::Attr(Document* pOwnerDocument, const Name& name, const XMLString& value, bool specified)
    : AbstractNode(pOwnerDocument), _pName(&name), _value(value), _specified(specified)
{
}

// The name is entered in the target document's pool, so the copy does not depend on the pool of
// the document it came from.
Attr::Attr(Document* pOwnerDocument, const Attr& attr)
    : AbstractNode(pOwnerDocument, attr), _pName(&pOwnerDocument->namePool().insert(*attr._pName)),
      _value(attr._value), _specified(attr._specified)
{
}

Attr::~Attr() {}

const XMLString& Attr::name() const
{
    return _pName->qname();
}

void Attr::setValue(const XMLString& value)
{
    // Saved before the assignment because the event carries both values. An unattached attribute
    // has no element to report through and changes silently.
    XMLString oldValue = _value;
    _value = value;
    _specified = true;
    if (_pParent && !eventsSuspended())
        static_cast<Element*>(_pParent)->dispatchAttrModified(this, MutationEvent::MODIFICATION, oldValue,
                                                              value);
}

Element* Attr::ownerElement() const
{
    return static_cast<Element*>(_pParent);
}

const XMLString& Attr::nodeName() const
{
    return _pName->qname();
}

const XMLString& Attr::getNodeValue() const
{
    return _value;
}

void Attr::setNodeValue(const XMLString& value)
{
    setValue(value);
}

unsigned short Attr::nodeType() const
{
    return ATTRIBUTE_NODE;
}

// Null even when attached, since the DOM does not count attributes as children.
Node* Attr::parentNode() const
{
    return nullptr;
}

// Searches the element's attribute list; the inherited version would look among the element's
// children and never find this node.
Node* Attr::previousSibling() const
{
    if (!_pParent)
        return nullptr;
    Attr* pAttr = static_cast<Element*>(_pParent)->_pFirstAttr;
    while (pAttr && pAttr->_pNext != this)
        pAttr = static_cast<Attr*>(pAttr->_pNext);
    return pAttr;
}

const XMLString& Attr::namespaceURI() const
{
    return _pName->namespaceURI();
}

XMLString Attr::prefix() const
{
    return _pName->prefix();
}

const XMLString& Attr::localName() const
{
    return _pName->localName();
}

XMLString Attr::collectText() const
{
    return _value;
}

Node* Attr::copyToDocument(bool, Document* pOwnerDocument) const
{
    return new Attr(pOwnerDocument, *this);
}

} // namespace XML
} // namespace Kivo
