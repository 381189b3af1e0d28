#ifndef KIVO_XML_DOCUMENTEVENT_H
#define KIVO_XML_DOCUMENTEVENT_H

#include "kivo/xml/xmlstring.h"

namespace Kivo
{
namespace XML
{

class Event;

// Makes events for a document.
class DocumentEvent
{
public:
    // A new event of the given type (one of the mutation event types),
    // owned by the caller.
    virtual Event* createEvent(const XMLString& eventType) const = 0;

protected:
    virtual ~DocumentEvent() = default;
};

} // namespace XML
} // namespace Kivo

#endif
