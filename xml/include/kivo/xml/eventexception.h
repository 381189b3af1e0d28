#ifndef KIVO_XML_EVENTEXCEPTION_H
#define KIVO_XML_EVENTEXCEPTION_H

#include "kivo/xml/xmlexception.h"

namespace Kivo
{
namespace XML
{

// An event that cannot be dispatched: its type was not given.
class EventException : public XMLException
{
public:
    enum
    {
        UNSPECIFIED_EVENT_TYPE_ERR = 0
    };

    // The message is "Unspecified event type" whatever the code.
    explicit EventException(int code = UNSPECIFIED_EVENT_TYPE_ERR);
    EventException(const EventException& exc);
    ~EventException() noexcept override;
    EventException& operator=(const EventException& exc);

    const char* name() const noexcept override;
    const char* className() const noexcept override;
    ::Kivo::Exception* clone() const override;
    void rethrow() const override;

    unsigned short code() const { return UNSPECIFIED_EVENT_TYPE_ERR; }
};

} // namespace XML
} // namespace Kivo

#endif
