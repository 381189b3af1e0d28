#ifndef KIVO_XML_MUTATIONEVENT_H
#define KIVO_XML_MUTATIONEVENT_H

#include "kivo/xml/event.h"

namespace Kivo
{
namespace XML
{

class Node;

// An event that reports a change of the tree: what changed (related node,
// previous and new value, attribute name) and how.
class MutationEvent : public Event
{
public:
    enum AttrChangeType
    {
        MODIFICATION = 1,
        ADDITION,
        REMOVAL
    };

    // Bubbling, not cancelable, no target, empty values, change MODIFICATION.
    MutationEvent(Document* pOwnerDocument, const XMLString& type);
    MutationEvent(Document* pOwnerDocument, const XMLString& type, EventTarget* pTarget, bool canBubble,
                  bool cancelable, Node* pRelatedNode);
    MutationEvent(Document* pOwnerDocument, const XMLString& type, EventTarget* pTarget, bool canBubble,
                  bool cancelable, Node* pRelatedNode, const XMLString& prevValue, const XMLString& newValue,
                  const XMLString& attrName, AttrChangeType change);

    Node* relatedNode() const { return _pRelatedNode; }
    const XMLString& prevValue() const { return _prevValue; }
    const XMLString& newValue() const { return _newValue; }
    const XMLString& attrName() const { return _attrName; }
    AttrChangeType attrChange() const { return _change; }

    void initMutationEvent(const XMLString& type, bool canBubble, bool cancelable, Node* pRelatedNode,
                           const XMLString& prevValue, const XMLString& newValue, const XMLString& attrName,
                           AttrChangeType change);

    // The seven mutation event types.
    static const XMLString DOMSubtreeModified;
    static const XMLString DOMNodeInserted;
    static const XMLString DOMNodeRemoved;
    static const XMLString DOMNodeRemovedFromDocument;
    static const XMLString DOMNodeInsertedIntoDocument;
    static const XMLString DOMAttrModified;
    static const XMLString DOMCharacterDataModified;

protected:
    ~MutationEvent() override;

private:
    XMLString _prevValue;
    XMLString _newValue;
    XMLString _attrName;
    AttrChangeType _change;
    Node* _pRelatedNode;
};

} // namespace XML
} // namespace Kivo

#endif
