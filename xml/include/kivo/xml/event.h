#ifndef KIVO_XML_EVENT_H
#define KIVO_XML_EVENT_H

#include "kivo/xml/domobject.h"

namespace Kivo
{
namespace XML
{

class Document;
class EventTarget;

// An event on its way through the tree: its type, its target, where it is
// now (current target and phase), and whether a listener stopped its
// propagation or prevented its default action.
class Event : public DOMObject
{
public:
    enum PhaseType
    {
        CAPTURING_PHASE = 1,
        AT_TARGET,
        BUBBLING_PHASE
    };

    const XMLString& type() const { return _type; }
    EventTarget* target() const { return _pTarget; }
    EventTarget* currentTarget() const { return _pCurrentTarget; }
    PhaseType eventPhase() const { return _currentPhase; }
    bool bubbles() const { return _bubbles; }
    bool cancelable() const { return _cancelable; }

    // Keeps the event from further nodes; the listeners of the current node
    // still run.
    void stopPropagation();
    // Marks the event canceled, cancelable or not.
    void preventDefault();
    void initEvent(const XMLString& eventType, bool canBubble, bool isCancelable);

    // A bubbling, cancelable event without target.
    Event(Document* pOwnerDocument, const XMLString& type);
    Event(Document* pOwnerDocument, const XMLString& type, EventTarget* pTarget, bool canBubble,
          bool isCancelable);

    void autoRelease() override;

    // For the dispatch.
    void setTarget(EventTarget* pTarget);
    void setCurrentTarget(EventTarget* pTarget);
    void setCurrentPhase(PhaseType phase);
    bool isCanceled() const { return _canceled; }
    bool isStopped() const { return _stopped; }

protected:
    ~Event() override;

private:
    Document* _pOwnerDocument;
    XMLString _type;
    EventTarget* _pTarget;
    EventTarget* _pCurrentTarget;
    PhaseType _currentPhase;
    bool _bubbles;
    bool _cancelable;
    bool _canceled;
    bool _stopped;
};

} // namespace XML
} // namespace Kivo

#endif
