/*
 * Defines the exception for an unspecified event type, with the copy, clone and rethrow operations
 * that let it be stored and thrown again later.
 */
#include "kivo/xml/eventexception.h"

#include <typeinfo>

namespace Kivo
{
namespace XML
{

EventException::EventException(int) : XMLException("Unspecified event type") {}

EventException::EventException(const EventException& exc) : XMLException(exc) {}

EventException::~EventException() noexcept {}

EventException& EventException::operator=(const EventException& exc)
{
    XMLException::operator=(exc);
    return *this;
}

const char* EventException::name() const noexcept
{
    return "EventException";
}

const char* EventException::className() const noexcept
{
    // typeid on *this yields the dynamic type, so a subclass inheriting this method is reported
    // under its own type.
    return ::Kivo::Exception::typeName(typeid(*this));
}

::Kivo::Exception* EventException::clone() const
{
    // The caller owns the copy. A subclass has to override this, or its clone is cut down to an
    // EventException.
    return new EventException(*this);
}

void EventException::rethrow() const
{
    // Thrown as its own class, so handlers for EventException see it.
    throw EventException(*this);
}

} // namespace XML
} // namespace Kivo
