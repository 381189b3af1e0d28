/*
 * Extends Event with the details of a change to the document tree: the related node, the old and
 * new values, the attribute name and the kind of change. The shorter constructors delegate to the
 * longest one, which passes the common part to Event; initMutationEvent refills an existing object
 * along the same split.
 */
#include "kivo/xml/mutationevent.h"

namespace Kivo
{
namespace XML
{

// EventDispatcher compares type strings for equality, so a listener has to register with exactly
// this spelling.
const XMLString MutationEvent::DOMSubtreeModified = "DOMSubtreeModified";
const XMLString MutationEvent::DOMNodeInserted = "DOMNodeInserted";
const XMLString MutationEvent::DOMNodeRemoved = "DOMNodeRemoved";
const XMLString MutationEvent::DOMNodeRemovedFromDocument = "DOMNodeRemovedFromDocument";
const XMLString MutationEvent::DOMNodeInsertedIntoDocument = "DOMNodeInsertedIntoDocument";
const XMLString MutationEvent::DOMAttrModified = "DOMAttrModified";
const XMLString MutationEvent::DOMCharacterDataModified = "DOMCharacterDataModified";

// Bubbles but is not cancelable, whereas the two-argument constructor of Event sets both.
MutationEvent::MutationEvent(Document* pOwnerDocument, const XMLString& type)
    : MutationEvent(pOwnerDocument, type, nullptr, true, false, nullptr)
{
}

// The change kind is MODIFICATION here even for an event that concerns no attribute.
MutationEvent::MutationEvent(Document* pOwnerDocument, const XMLString& type, EventTarget* pTarget,
                             bool canBubble, bool cancelable, Node* pRelatedNode)
    : MutationEvent(pOwnerDocument, type, pTarget, canBubble, cancelable, pRelatedNode, XMLString(),
                    XMLString(), XMLString(), MODIFICATION)
{
}

MutationEvent::MutationEvent(Document* pOwnerDocument, const XMLString& type, EventTarget* pTarget,
                             bool canBubble, bool cancelable, Node* pRelatedNode, const XMLString& prevValue,
                             const XMLString& newValue, const XMLString& attrName, AttrChangeType change)
    : Event(pOwnerDocument, type, pTarget, canBubble, cancelable), _prevValue(prevValue), _newValue(newValue),
      _attrName(attrName), _change(change), _pRelatedNode(pRelatedNode)
{
}

MutationEvent::~MutationEvent() {}

void MutationEvent::initMutationEvent(const XMLString& type, bool canBubble, bool cancelable,
                                      Node* pRelatedNode, const XMLString& prevValue,
                                      const XMLString& newValue, const XMLString& attrName,
                                      AttrChangeType change)
{
    // This also clears the canceled and stopped flags. The target is not touched, so a new one has
    // to be set with setTarget.
    initEvent(type, canBubble, cancelable);
    _pRelatedNode = pRelatedNode;
    _prevValue = prevValue;
    _newValue = newValue;
    _attrName = attrName;
    _change = change;
}

} // namespace XML
} // namespace Kivo
