#ifndef KIVO_XML_EVENTTARGET_H
#define KIVO_XML_EVENTTARGET_H

#include "kivo/xml/domobject.h"

namespace Kivo
{
namespace XML
{

class Event;
class EventListener;

// Something events can be dispatched to, with listeners for event types.
class EventTarget : public DOMObject
{
public:
    // A registration exists at most once; registering again moves it to the
    // end. The target never owns the listener.
    virtual void addEventListener(const XMLString& type, EventListener* listener, bool useCapture) = 0;
    virtual void removeEventListener(const XMLString& type, EventListener* listener, bool useCapture) = 0;
    // Capture, at-target and bubble phases; false when a listener called
    // preventDefault.
    virtual bool dispatchEvent(Event* evt) = 0;

protected:
    ~EventTarget() override;
};

} // namespace XML
} // namespace Kivo

#endif
