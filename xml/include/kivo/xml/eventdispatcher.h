#ifndef KIVO_XML_EVENTDISPATCHER_H
#define KIVO_XML_EVENTDISPATCHER_H

#include "kivo/xml/xmlstring.h"

#include <list>

namespace Kivo
{
namespace XML
{

class Event;
class EventListener;

// The listeners of one node, in registration order, and the three passes
// that call them. A listener removed while a pass runs is marked and not
// called again; marked entries are erased only where no pass can be
// holding them, so removals never disturb a pass in progress (a listener
// may dispatch another event on the same node).
class EventDispatcher
{
public:
    EventDispatcher();
    ~EventDispatcher();

    void addEventListener(const XMLString& type, EventListener* listener, bool useCapture);
    void removeEventListener(const XMLString& type, EventListener* listener, bool useCapture);

    // Capturing listeners only.
    void captureEvent(Event* evt);
    // Every listener of the event's type.
    void dispatchEvent(Event* evt);
    // Non-capturing listeners only.
    void bubbleEvent(Event* evt);

    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

private:
    struct EventListenerItem
    {
        XMLString type;
        EventListener* pListener;
        bool useCapture;
    };
    enum Pass
    {
        CAPTURE,
        AT_TARGET,
        BUBBLE
    };

    void run(Event* evt, Pass pass);
    void eraseRemoved();

    int _inDispatch;
    std::list<EventListenerItem> _listeners;
};

} // namespace XML
} // namespace Kivo

#endif
