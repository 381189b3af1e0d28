/*
 * Defines the constructor and destructor of EventArgs, both with default behaviour.
 */
#include "kivo/eventargs.h"

namespace Kivo {

EventArgs::EventArgs() = default;

EventArgs::~EventArgs() = default;

} // namespace Kivo
