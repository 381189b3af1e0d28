/*
 * Passes the name to NamedEventImpl, which opens and closes the shared event.
 */
#include "kivo/namedevent.h"

namespace Kivo {

NamedEvent::NamedEvent(const std::string& name) : NamedEventImpl(name) {}

NamedEvent::~NamedEvent() = default;

} // namespace Kivo
