/*
 * Holds the state of one DOM event: its type, targets and phase, and the flags that listeners set
 * to stop it or cancel its default action. The class only records this state; EventDispatcher
 * reads the type to pick the listeners to call.
 */
#include "kivo/xml/event.h"

#include "kivo/xml/document.h"

namespace Kivo
{
namespace XML
{

Event::Event(Document* pOwnerDocument, const XMLString& type)
    : Event(pOwnerDocument, type, nullptr, true, true)
{
}

Event::Event(Document* pOwnerDocument, const XMLString& type, EventTarget* pTarget, bool canBubble,
             bool isCancelable)
    : _pOwnerDocument(pOwnerDocument), _type(type), _pTarget(pTarget), _pCurrentTarget(nullptr),
      _currentPhase(CAPTURING_PHASE), _bubbles(canBubble), _cancelable(isCancelable), _canceled(false),
      _stopped(false)
{
}

Event::~Event() {}

void Event::stopPropagation()
{
    _stopped = true;
}

void Event::preventDefault()
{
    _canceled = true;
}

// Clears the flags left by an earlier dispatch so that the event can be sent again; targets and
// phase keep their old values.
void Event::initEvent(const XMLString& eventType, bool canBubble, bool isCancelable)
{
    _type = eventType;
    _bubbles = canBubble;
    _cancelable = isCancelable;
    _canceled = false;
    _stopped = false;
}

void Event::setTarget(EventTarget* pTarget)
{
    _pTarget = pTarget;
}

void Event::setCurrentTarget(EventTarget* pTarget)
{
    _pCurrentTarget = pTarget;
}

void Event::setCurrentPhase(PhaseType phase)
{
    _currentPhase = phase;
}

void Event::autoRelease()
{
    Document::deferRelease(_pOwnerDocument, this);
}

} // namespace XML
} // namespace Kivo
