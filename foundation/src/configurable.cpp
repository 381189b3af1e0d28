/*
 * Defines Configurable's constructor and destructor, both defaulted, outside the header.
 */
#include "kivo/configurable.h"

namespace Kivo {

Configurable::Configurable() = default;

Configurable::~Configurable() = default;

} // namespace Kivo
