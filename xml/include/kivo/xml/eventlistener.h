#ifndef KIVO_XML_EVENTLISTENER_H
#define KIVO_XML_EVENTLISTENER_H

namespace Kivo
{
namespace XML
{

class Event;

// Receives the events of the targets it is registered with. The DOM never
// owns a listener: it must outlive its registrations.
class EventListener
{
public:
    virtual void handleEvent(Event* evt) = 0;

protected:
    virtual ~EventListener() = default;
};

} // namespace XML
} // namespace Kivo

#endif
